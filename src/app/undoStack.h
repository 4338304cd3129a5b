// Undo and redo stacks for edits of tracks and placemarks.
//
// Each undoable edit pushes a record derived from UndoObj_V that can undo and
// redo its one edit; the records live on two process-wide stacks that own
// them. A MultiUndoObj_C groups the n records pushed just before it, so one
// undo reverts a whole removal of several objects.
//
// A record outlives the command that made it, so it names the objects it
// edits by their keys (qelObjKey_S), never by pointer, and resolves them when
// it runs: an object deleted meanwhile (its slot perhaps taken by a new one)
// then resolves to nothing, and the record leaves it alone. The stacks are
// also cleared (ClearUndoHistory) whenever another project is opened or
// created and when the project is closed.
//
// Used from the user-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "cmdObj.h"

class UndoObj_V {
public:
  virtual ~UndoObj_V() = default;
  virtual void Undo() = 0;
  virtual void Redo() = 0;

  UndoObj_V* m_pNext = nullptr;  // the record below on its stack
};

// Undoes the n records below it with n global Undo calls; redo brings them
// back in their first order with the group on top again.
class MultiUndoObj_C : public UndoObj_V {
public:
  explicit MultiUndoObj_C(int32_t count) : m_nCount(count) {}
  void Undo() override;
  void Redo() override;
  int32_t GetCount() const { return m_nCount; }

private:
  int32_t m_nCount;
};

// Takes ownership of a new record and puts it on top of the undo stack. After
// an undo, the next new edit discards the whole history first.
void PushUndo(UndoObj_V* record);
// Records "undo" and undoes the top record; status 0 when there is none or
// another command is running. Not reported to the registry. A group's inner
// steps are not recorded: one user step is one record.
CmdResult_S Undo();
// Records "redo" and redoes the top record of the redo stack; status 0 when
// there is none or another command is running. Not reported.
CmdResult_S Redo();
// Runs finish once the outermost undo or redo step now running has ended
// (the group, with all its records), at once when none runs. Work the
// records of a group share goes here: a redo of a removal of many points
// rebuilds its track's level of detail once, as the removal did, not once
// for every point.
void RunAtStepEnd(std::function<void()> finish);
// Deletes every record of both stacks and clears the undone flag.
void ClearUndoHistory();
// Deletes every record of the redo stack.
void ClearRedoStack();
bool CanUndo();
bool CanRedo();
// Records on each stack, top first counted.
int GetUndoCount();
int GetRedoCount();
