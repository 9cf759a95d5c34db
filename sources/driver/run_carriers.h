// The carriers each link of a links run is traced at, and the pairs of them
// whose combinations results.csv and the summary give.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scenario/scenario.h"

namespace tavo {

// The carriers of a link, in the order of the scenario's list. `system` is a
// satellite of orbit files' RINEX system letter ('T' for a TLE), 0 for every
// other link. Each system of orbit files takes the carriers of the list that
// are its own (GPS and QZSS: L1 L2 L5 and Other; Galileo: E1 E5a E5b E5 E6;
// BeiDou: B1I B1C B2a B2b B3I; Glonass: L1 L2 on its channel's carriers; a TLE
// satellite every carrier); a system none of whose carriers is listed, and
// every system of a one-carrier run, is on the one carrier of today's signal
// plan (Galileo E1, BeiDou B1I, Glonass L2 when the first carrier is L2 and
// L1 otherwise, the others on the first carrier).
std::vector<Carrier> link_carriers(const Scenario& scenario, char system);

// Refuses a run of orbit files in which one of its `systems` (RINEX letters,
// 'T' for TLE satellites) would take two carriers of one whole MHz, which its
// track files are named by (a TLE satellite, which takes every carrier, with
// L1 and E1).
void refuse_carriers_of_one_name(const Scenario& scenario, std::string_view systems);

// The frequency (Hz) of a link's carrier: a Glonass band's from the
// satellite's channel.
float link_carrier_hz(const Carrier& carrier, TransmitterKind kind, char system, float glonass_channel);

// Whether the run traces each link at more than one carrier: its results.csv
// then names the carrier of each row, and the pairs of carriers have columns.
bool several_carriers(const Scenario& scenario);

// The most carriers a link of the run has: the synthesis files are one pair per place in the lists.
int carrier_slots(const Scenario& scenario);

// The names ("L1_L2") of the pairs of carriers of the run's links, in the
// order of the lists (first with second, first with third, second with
// third, ...); in a run of orbit files the pairs of every system, each once.
std::vector<std::string> carrier_pair_names(const Scenario& scenario);

}  // namespace tavo
