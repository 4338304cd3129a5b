/*
 * Constant tables that tell which reply ends which wait, and two descriptors that join them with
 * each family's commands, wait states and times. LoggerMatchReply picks a table by address kind
 * and takes the first row that fits the current wait state, reply number, field count and field
 * values. Each wait state is odd, because the reply handler ignores even states and a match yields
 * the state plus one. State numbers belong to their family: 105 awaits PMTK705 in the main one and
 * an acknowledgement of 127 in the wrapped one.
 */
#include "LoggerFamily.h"

#include <cstddef>

namespace {

constexpr int kAny = kReplyAny;

// Shorthands: an acknowledgement PMTK001,<cmd>,<status 3>; an acknowledgement
// of a log sub-command PMTK001,182,<sub>,3; a log reply PMTK182,3,<item>.
constexpr ReplyRule_S Ack(int state, int cmd) { return {state, 1, cmd, 3, kAny, 3, kAny, false}; }
// Any status will do here, so two fields, the address and the command, are enough.
constexpr ReplyRule_S AckAny(int state, int cmd) { return {state, 1, cmd, kAny, kAny, 2, kAny, false}; }
constexpr ReplyRule_S LogAck(int state, int sub) { return {state, 1, 182, sub, 3, 4, kAny, false}; }
// Exactly four fields: LogItem(145, 8) takes PMTK182,3,8 followed by one value. The row commits,
// so the handler calls CompleteWait, where the acknowledgements above lead to AckWait.
constexpr ReplyRule_S LogItem(int state, int item) { return {state, 182, 3, item, kAny, 4, 4, true}; }
// No field value is tested; the number, the field count and the current state decide alone. The
// counts include the address.
constexpr ReplyRule_S Reply(int state, int number, int minFields = 1, int maxFields = kAny)
{
  return {state, number, kAny, kAny, kAny, minFields, maxFields, true};
}
// Field 2 separates replies that share a number: ReplyF2(63, 2, 0) needs PZEV002,0 while state 65
// needs PZEV002,3.
constexpr ReplyRule_S ReplyF2(int state, int number, int f2, int minFields = 2, int maxFields = kAny)
{
  return {state, number, f2, kAny, kAny, minFields, maxFields, true};
}

// Main family. The log chunk read (states 159 to 161) has its own handling.
constexpr ReplyRule_S kMainMtk[] = {
    LogAck(133, 1), LogAck(125, 1), LogAck(127, 1), LogAck(129, 1), LogAck(131, 1),
    LogAck(155, 6), LogAck(157, 9),
    AckAny(109, 300), Ack(121, 127), Ack(113, 301), Ack(117, 314),
    LogItem(143, 2), LogItem(135, 3), LogItem(137, 4), LogItem(139, 5), LogItem(141, 6),
    LogItem(145, 8), LogItem(149, 9), LogItem(147, 10), LogItem(123, 1),
    Reply(105, 705, 2), Reply(107, 500, 6), Reply(119, 707, 6), Reply(111, 501, 2), Reply(115, 514, 20),
};

// Many rows share a number and differ only in state, such as the nine for 182. Such a reply
// completes whichever of these waits is current, so the state must be right before the reply
// arrives.
constexpr ReplyRule_S kMainZev[] = {
    Reply(23, 1, 3, 3), Reply(25, 1, 8, 8), Reply(59, 1, 2, 2), Reply(61, 1, 2, 2),
    ReplyF2(63, 2, 0), ReplyF2(65, 2, 3),
    Reply(67, 3), Reply(69, 3), Reply(71, 4), Reply(73, 4), Reply(95, 5), Reply(97, 5),
    ReplyF2(79, 11, 1), ReplyF2(81, 11, 2), ReplyF2(83, 11, 3),
    Reply(87, 12), Reply(91, 13), Reply(85, 14), Reply(89, 15),
    Reply(75, 20), Reply(77, 20),
    Reply(27, 182), Reply(29, 182), Reply(31, 182), Reply(33, 182), Reply(35, 182), Reply(37, 182),
    Reply(39, 182), Reply(41, 182), Reply(93, 182),
    Reply(47, 316), Reply(49, 316),
    Reply(99, 352), Reply(101, 352),
    Reply(43, 365), Reply(45, 365),
    Reply(51, 394), Reply(53, 394), Reply(55, 394), Reply(57, 394),
    Reply(103, 999),
};

// The second value is the item from field 2, not a number in the address. Item 8 ends wait 17 only
// with exactly five fields, but wait 19 with any count.
constexpr ReplyRule_S kMainWexlan[] = {
    Reply(1, 0, 13), Reply(3, 1, 3), Reply(5, 2, 3), Reply(7, 3, 3),
    Reply(9, 4, 4), Reply(11, 5, 4), Reply(13, 6, 4), Reply(15, 7, 4),
    Reply(17, 8, 5, 5), Reply(19, 8), Reply(21, 9),
};

// Wrapped family: the same replies under wait states of its own. The log
// chunk read (states 143 to 145) has its own handling.
constexpr ReplyRule_S kWrappedMtk[] = {
    Ack(105, 127), AckAny(93, 300), Ack(97, 301), Ack(101, 314),
    LogAck(109, 1), LogAck(111, 1), LogAck(113, 1), LogAck(115, 1), LogAck(117, 1),
    LogAck(139, 6), LogAck(141, 9),
    LogItem(107, 1), LogItem(127, 2), LogItem(119, 3), LogItem(121, 4), LogItem(123, 5),
    LogItem(125, 6), LogItem(129, 8), LogItem(133, 9), LogItem(131, 10),
    Reply(91, 500, 6), Reply(95, 501, 2), Reply(99, 514, 20), Reply(89, 705, 2), Reply(103, 707, 6),
};

// State 139 stands in this table and in kWrappedMtk. The PMTK001 row there only acknowledges,
// while the PZEV001 row here commits, so the two replies take different paths in the handler.
constexpr ReplyRule_S kWrappedZev[] = {
    Reply(43, 1, 2, 2), Reply(45, 1, 2, 2), Reply(19, 1, 3, 3), Reply(21, 1, 8, 8),
    // The wrapped erase is also answered by PZEV001,182,3.
    {139, 1, 182, 3, kAny, 3, 3, true},
    ReplyF2(47, 2, 0), ReplyF2(49, 2, 3),
    Reply(51, 3), Reply(53, 3), Reply(55, 4), Reply(57, 4), Reply(79, 5), Reply(81, 5),
    ReplyF2(63, 11, 1), ReplyF2(65, 11, 2), ReplyF2(67, 11, 3),
    Reply(71, 12), Reply(75, 13), Reply(69, 14), Reply(73, 15),
    Reply(59, 20), Reply(61, 20),
    Reply(23, 182), Reply(25, 182), Reply(27, 182), Reply(29, 182), Reply(31, 182), Reply(33, 182),
    Reply(35, 182), Reply(37, 182), Reply(77, 182), Reply(87, 182), Reply(129, 182), Reply(131, 182),
    Reply(39, 316), Reply(41, 316),
    Reply(83, 352), Reply(85, 352),
};

// Not a subset of the main table: item 9 ends wait 17 here but wait 21 there.
constexpr ReplyRule_S kWrappedWexlan[] = {
    Reply(1, 0, 13), Reply(3, 1, 3), Reply(5, 2, 3), Reply(7, 3, 3),
    Reply(9, 4, 4), Reply(11, 5, 4), Reply(13, 6, 4), Reply(15, 7, 4),
    Reply(17, 9),
};

// The length is deduced from the array, so added rows are counted without further edits. The
// result points into the array, which must therefore outlive it.
template <size_t N>
constexpr LoggerReplyTable_S Table(const ReplyRule_S (&rules)[N])
{
  return {rules, static_cast<int>(N)};
}


// The wait states of the commands are those their family's reply tables complete.
constexpr LoggerFamily_S kMainFamily{
    false,
    {"PMTK182,2,9", 149}, 1000,
    {"PMTK182,2,8", 145},
    {"PMTK182,2,10", 147},
    {"PMTK182,6,1", 155}, 800,
    119, 121,
    33, 37, 39, 35, 41, 100000,
    23,
    {63, 65}, {67, 69}, {71, 73}, {95, 97}, {75, 77}, {99, 101},
    Table(kMainMtk), Table(kMainZev), Table(kMainWexlan),
};

// Values are matched to LoggerFamily_S by position, so swapping two int members there would still
// compile and mix up the waits. Each wait needs a row in this family's tables: 87, for the flash
// size, is met by Reply(87, 182) in kWrappedZev.
constexpr LoggerFamily_S kWrappedFamily{
    true,
    {"PZEV182,2,9", 87}, 3000,
    {"PZEV182,2,8", 129},
    {"PZEV182,2,10", 131},
    {"PZEV182,6,1", 139}, 400,
    103, 105,
    29, 33, 35, 31, 37, 50000,
    19,
    {47, 49}, {51, 53}, {55, 57}, {79, 81}, {59, 61}, {83, 85},
    Table(kWrappedMtk), Table(kWrappedZev), Table(kWrappedWexlan),
};

}  // namespace

const LoggerFamily_S& LoggerMainFamily() { return kMainFamily; }
const LoggerFamily_S& LoggerWrappedFamily() { return kWrappedFamily; }
