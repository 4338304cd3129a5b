// The EPO (assisted-GPS) data file and the binary packets that carry it to a
// logger.
//
// The file is a sequence of 60-byte satellite records, 128 to a day, little-
// endian. A record's time is its hours (the low 24 bits of its first word)
// times 3600 plus a second term from bytes 10 and 11; it is given as GPS week
// and second of the week. Packets carry three records each, numbered from 0,
// with an XOR checksum over everything between the start mark and the
// checksum itself.
#pragma once

#include <cstdint>
#include <cstdio>

enum : int {
  EPO_RECORD_SIZE = 60,
  EPO_RECORDS_PER_DAY = 128,
  EPO_DAY_SIZE = EPO_RECORD_SIZE * EPO_RECORDS_PER_DAY,  // 7680
  EPO_MAX_SIZE = 268800,                                  // 35 days
  EPO_PACKET_RECORDS = 3,
  EPO_PACKET_SIZE = 191,
  EPO_RETURN_PACKET_SIZE = 14,
  EPO_DATA_COMMAND = 722,
  EPO_RETURN_COMMAND = 253,
};

// Size of the open file (seeks to the end and back to the start); 0 for none.
int EpoFileSize(FILE* file);
// Greater than 0, a multiple of 60 and at most 35 days.
bool EpoIsValidSizeValue(int size);
bool EpoIsValidSize(FILE* file);
// Whole days in the file (size / 7680).
int EpoDayCount(FILE* file);
// Packets for the file: size / 180 rounded up. Leaves the file at its start.
int EpoPacketCount(FILE* file);

// The hours field and the time in GPS seconds of one 60-byte record.
uint32_t EpoRecordHours(const uint8_t* record);
uint32_t EpoRecordTime(const uint8_t* record);
// Week (16 bits) and second of the week of one record.
void EpoRecordWeekSecond(const uint8_t* record, int& week, int& second);
// Seconds since 1970 of a GPS week and second of the week.
int64_t EpoTimeValue(int week, int second);

// Week and second of the record at the current position; false when fewer
// than 60 bytes were read.
bool EpoFirstRecordTime(FILE* file, int& week, int& second);
// The same for the file's last 60 bytes.
bool EpoLastRecordTime(FILE* file, int& week, int& second);

// Whether the first and the last record carry plausible hours (between the
// years 2000 and 2100) and the first does not come after the last. A file
// that passes the size rule can still be garbage; a logger should never be
// fed one. Leaves the file at its start.
bool EpoRecordHoursPlausible(FILE* file);

// Reads the next three records from the current position into a data packet
// for the given index; false when the first is incomplete. A missing second
// or third record is sent as 60 zero bytes.
bool EpoNextPacket(int index, FILE* file, uint8_t packet[EPO_PACKET_SIZE]);
// The data packet: 04 24, length 191, command 722, sequence, three records
// (null: zeros), checksum, CR LF. Always true.
bool BuildEpoPacket(int sequence, const uint8_t* record1, const uint8_t* record2, const uint8_t* record3,
                    uint8_t packet[EPO_PACKET_SIZE]);
// The packet that returns the logger to sentence output at the given speed
// (speeds the logger does not know are sent as 0).
void BuildEpoReturnPacket(int baud, uint8_t packet[EPO_RETURN_PACKET_SIZE]);
