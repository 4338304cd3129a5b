#include "LoggerFamily.h"

namespace {

// The wait states are those the reply tables of LoggerReplies.cpp complete.
constexpr LoggerFamily_S kMain{
    false,
    {"PMTK182,2,9", 149}, 1000,
    {"PMTK182,2,8", 145},
    {"PMTK182,2,10", 147},
    {"PMTK182,6,1", 155}, 800,
    119, 121,
    33, 37, 39, 35, 41, 100000,
    23,
    {63, 65}, {67, 69}, {71, 73}, {95, 97}, {75, 77}, {99, 101},
};

constexpr LoggerFamily_S kWrapped{
    true,
    {"PZEV182,2,9", 87}, 3000,
    {"PZEV182,2,8", 129},
    {"PZEV182,2,10", 131},
    {"PZEV182,6,1", 139}, 400,
    103, 105,
    29, 33, 35, 31, 37, 50000,
    19,
    {47, 49}, {51, 53}, {55, 57}, {79, 81}, {59, 61}, {83, 85},
};

}  // namespace

const LoggerFamily_S& LoggerMainFamily() { return kMain; }
const LoggerFamily_S& LoggerWrappedFamily() { return kWrapped; }
