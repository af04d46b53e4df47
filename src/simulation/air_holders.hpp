// The air war's per-world state that a colony snapshot carries: own-ship missions
// (air_support), enemy aircraft over the world and gone from it (air_defense), and loot receipts
// of crashes (air_wrecks).
#pragma once

#include "simulation/air_defense.hpp"
#include "simulation/air_support.hpp"
#include "simulation/air_wrecks.hpp"
