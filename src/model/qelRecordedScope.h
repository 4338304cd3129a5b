// Creations and deletions of rows that no undo record accounts for.
//
// Undo records name rows by id. A change that keeps no record of its own
// (matching photos again, an import, removing a photo) may delete a row an
// older record names or make one again under another id; that record must
// then never run. The store counts every creation and deletion made outside
// a qelRecordedScope_C, and the undo history closes itself (forgets every
// record) when it finds the count moved since it last looked.
#pragma once

#include <cstdint>

// Creations and deletions so far that no undo record accounts for.
uint64_t qelUnrecordedChanges();

// While one lives on a thread, the store's creations and deletions there are
// those of an undoable edit or of an undo or redo step: not counted.
class qelRecordedScope_C {
public:
  qelRecordedScope_C();
  ~qelRecordedScope_C();
  qelRecordedScope_C(const qelRecordedScope_C&) = delete;
  qelRecordedScope_C& operator=(const qelRecordedScope_C&) = delete;
};

// While one lives on a thread, the rows the store makes there belong to an
// edit that keeps no record of its own yet leaves the history as it is (the
// description a Properties dialog gives): not counted, and each takes a new
// id, since the freed ids are those the records on the stacks give back to
// the rows they make again. Such an edit makes rows and deletes none.
class qelHistoryKeptScope_C {
public:
  qelHistoryKeptScope_C();
  ~qelHistoryKeptScope_C();
  qelHistoryKeptScope_C(const qelHistoryKeptScope_C&) = delete;
  qelHistoryKeptScope_C& operator=(const qelHistoryKeptScope_C&) = delete;

private:
  qelRecordedScope_C m_recorded;
};

// Counts one creation or deletion unless a qelRecordedScope_C lives (the store).
void qelCountUnrecordedChange();
// Whether a new row must take a new id rather than a freed one (the store).
bool qelNewIdsOnly();
