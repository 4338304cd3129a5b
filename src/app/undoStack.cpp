#include "undoStack.h"

#include <utility>
#include <vector>

#include "appUi.h"
#include "cmdObj.h"
#include "kyCmdRegistry.h"
#include "qelRecordedScope.h"

namespace {

UndoObj_V* Pop(UndoObj_V*& top)
{
  UndoObj_V* r = top;
  if (r) {
    top = r->m_pNext;
    r->m_pNext = nullptr;
  }
  return r;
}

void Push(UndoObj_V*& top, UndoObj_V* r)
{
  r->m_pNext = top;
  top = r;
}

void DeleteAll(UndoObj_V*& top)
{
  while (UndoObj_V* r = Pop(top))
    delete r;
}

int Count(const UndoObj_V* top)
{
  int n = 0;
  for (; top; top = top->m_pNext)
    ++n;
  return n;
}

// The process's undo history: both stacks, whether the last step was an undo,
// and how deep a group's steps are nested. The functions of the header are
// its entries.
class UndoStack_C {
public:
  void PushUndo(UndoObj_V* record)
  {
    if (!record)
      return;
    i_Close();
    if (m_undone)
      ClearHistory();
    Push(m_undoTop, record);
    ClearRedo();
    m_undone = false;
  }

  CmdResult_S Undo()
  {
    kyCmdScope_C run;
    if (!run.Entered())
      return CmdResult_S();
    i_Close();
    if (!m_undoTop)
      return CmdResult_S();
    qelRecordedScope_C recorded;
    CWaitCursor wait;
    if (m_nested == 0)
      g_CmdRegistry()->LogCall(u"undo", nullptr);
    // Off the stack before it runs, so a group undoes the records below it.
    UndoObj_V* r = Pop(m_undoTop);
    i_RunNested(r, &UndoObj_V::Undo);
    Push(m_redoTop, r);
    m_undone = true;
    return cmdResult(true, false);
  }

  CmdResult_S Redo()
  {
    kyCmdScope_C run;
    if (!run.Entered())
      return CmdResult_S();
    i_Close();
    if (!m_redoTop)
      return CmdResult_S();
    qelRecordedScope_C recorded;
    CWaitCursor wait;
    if (m_nested == 0)
      g_CmdRegistry()->LogCall(u"redo", nullptr);
    UndoObj_V* r = Pop(m_redoTop);
    i_RunNested(r, &UndoObj_V::Redo);
    Push(m_undoTop, r);
    return cmdResult(true, false);
  }

  void ClearHistory()
  {
    DeleteAll(m_undoTop);
    ClearRedo();
    m_undone = false;
    m_seenChanges = qelUnrecordedChanges();
  }

  void ClearRedo() { DeleteAll(m_redoTop); }

  void AtStepEnd(std::function<void()> finish)
  {
    if (m_nested == 0)
      finish();
    else
      m_atEnd.push_back(std::move(finish));
  }

  const UndoObj_V* UndoTop()
  {
    i_Close();
    return m_undoTop;
  }
  const UndoObj_V* RedoTop()
  {
    i_Close();
    return m_redoTop;
  }

private:
  // Rows were made or deleted that no record accounts for since the history
  // last looked: no record may reach past that change, so all of them go.
  // Not while a step runs: a group's records are on the stacks still.
  void i_Close()
  {
    if (m_nested == 0 && qelUnrecordedChanges() != m_seenChanges)
      ClearHistory();
  }

  // A group's inner steps run nested: the group's own step is the one that
  // is recorded, so a replay takes the same steps again.
  void i_RunNested(UndoObj_V* r, void (UndoObj_V::*step)())
  {
    ++m_nested;
    (r->*step)();
    if (--m_nested > 0)
      return;
    std::vector<std::function<void()>> atEnd;
    atEnd.swap(m_atEnd);
    for (std::function<void()>& finish : atEnd)
      finish();
  }

  UndoObj_V* m_undoTop = nullptr;
  UndoObj_V* m_redoTop = nullptr;
  bool m_undone = false;
  int m_nested = 0;
  uint64_t m_seenChanges = qelUnrecordedChanges();
  std::vector<std::function<void()>> m_atEnd;
};

UndoStack_C& TheStack()
{
  static UndoStack_C stack;
  return stack;
}

}  // namespace

void MultiUndoObj_C::Undo()
{
  for (int32_t i = 0; i < m_nCount; ++i)
    ::Undo();
}

void MultiUndoObj_C::Redo()
{
  for (int32_t i = 0; i < m_nCount; ++i)
    ::Redo();
}

void PushUndo(UndoObj_V* record)
{
  TheStack().PushUndo(record);
}

CmdResult_S Undo()
{
  return TheStack().Undo();
}

CmdResult_S Redo()
{
  return TheStack().Redo();
}

void RunAtStepEnd(std::function<void()> finish)
{
  TheStack().AtStepEnd(std::move(finish));
}

void ClearUndoHistory()
{
  TheStack().ClearHistory();
}

void ClearRedoStack()
{
  TheStack().ClearRedo();
}

bool CanUndo()
{
  return TheStack().UndoTop() != nullptr;
}

bool CanRedo()
{
  return TheStack().RedoTop() != nullptr;
}

int GetUndoCount()
{
  return Count(TheStack().UndoTop());
}

int GetRedoCount()
{
  return Count(TheStack().RedoTop());
}
