#pragma once
// The monthly figures a stored monthly result gives the internal variables 1 … 100: dry-weather
// figures, loads, stages and the statistics of the role parameters. A variable that a month
// does not give (unconfigured role, unused number) stays unset and keeps its previous value.
#include "model/monthresult.h"

#include <array>
#include <optional>

struct RoleIndices;

using MonatsVariablen = std::array<std::optional<double>, 101>; // [n] = variable n; [0] unused

MonatsVariablen monatsVariablen(const MonthResult& r, const RoleIndices& roles, double ausbaugroesse);
