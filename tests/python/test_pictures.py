"""The pictures of a map run read back by parsers of their formats: each PNG's
SVG is an XML document of the PNG's size, and its PDF's cross-reference
table finds every object where the table says."""

import re
import struct
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import Projects


def png_size(path):
    header = path.read_bytes()[:24]
    assert header[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", header[16:24])


def pdf_objects_where_the_table_says(data):
    """The byte offsets of the cross-reference table, checked against the
    objects they point at; the number of objects."""
    start = int(re.search(rb"startxref\s+(\d+)\s+%%EOF\s*$", data).group(1))
    assert data[start:start + 4] == b"xref"
    lines = data[start:].split(b"\n")
    first, count = (int(n) for n in lines[1].split())
    found = 0
    for number, entry in enumerate(lines[2:2 + count], start=first):
        offset, _, kind = entry.split()[:3]
        if kind == b"n":
            assert re.match(rb"%d 0 obj" % number, data[int(offset):int(offset) + 20]), number
            found += 1
    return found


@pytest.fixture(scope="module")
def map_project(tmp_path_factory):
    projects = Projects(tmp_path_factory.mktemp("pictures"))
    folder = projects.copy("tec_map")
    completed = projects.run_program("tec_map", "--quiet")
    assert completed.returncode == 0, completed.stderr
    if not (folder / "TEC_map.png").exists():
        pytest.skip("the program was built without images")
    return folder


def test_the_svg_is_a_document_of_the_pngs_size(map_project):
    width, height = png_size(map_project / "TEC_map.png")
    root = ElementTree.parse(map_project / "TEC_map.svg").getroot()
    assert root.tag == "{http://www.w3.org/2000/svg}svg"
    assert (root.get("width"), root.get("height")) == (f"{width}pt", f"{height}pt")
    assert root.get("viewBox") == f"0 0 {width} {height}"
    # The cells, coastlines and lines are paths; the text is glyphs used.
    paths = root.findall(".//{http://www.w3.org/2000/svg}path")
    assert len(paths) > 54, "at least one path per cell of the 9 x 6 grid"


def test_the_pdf_finds_its_objects_and_has_one_page_of_the_pngs_size(map_project):
    width, height = png_size(map_project / "TEC_map.png")
    data = (map_project / "TEC_map.pdf").read_bytes()
    assert data.startswith(b"%PDF-1.")
    assert pdf_objects_where_the_table_says(data) > 5
    assert len(re.findall(rb"/Type\s*/Page[^s]", data)) == 1
    assert re.search(rb"/MediaBox\s*\[\s*0 0 %d %d\s*\]" % (width, height), data)
