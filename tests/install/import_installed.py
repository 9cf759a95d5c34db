"""Imports the installed package tavo (not a staged one) and prints the data
folder it found and one vertical TEC, for tests/install/check_install.cmake."""
import pathlib
import sys

import tavo

prefix = pathlib.Path(sys.argv[1]).resolve()
assert pathlib.Path(tavo.__file__).resolve().is_relative_to(prefix), f"{tavo.__file__} is not under {prefix}"
print(tavo.default_data_folder())
print("%.7g" % tavo.vertical_tec(0, 0, 3, 150, 12))
