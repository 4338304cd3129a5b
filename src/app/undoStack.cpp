#include "undoStack.h"

#include "appUi.h"
#include "cmdObj.h"
#include "kyCmdRegistry.h"

namespace {

UndoObj_V* g_undoTop = nullptr;
UndoObj_V* g_redoTop = nullptr;
bool g_undone = false;
// Steps inside a group's undo or redo: the group's own step is the one that
// is recorded, so a replay takes the same steps again.
int g_nested = 0;

struct NestScope_S {
  NestScope_S() { ++g_nested; }
  ~NestScope_S() { --g_nested; }
};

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
  if (!record)
    return;
  if (g_undone)
    ClearUndoHistory();
  Push(g_undoTop, record);
  ClearRedoStack();
  g_undone = false;
}

CmdResult_S Undo()
{
  kyCmdScope_C run;
  if (!run.Entered() || !g_undoTop)
    return CmdResult_S();
  CWaitCursor wait;
  if (g_nested == 0)
    g_CmdRegistry()->LogCall(u"undo", nullptr);
  // Off the stack before it runs, so a group undoes the records below it.
  UndoObj_V* r = Pop(g_undoTop);
  {
    NestScope_S nest;
    r->Undo();
  }
  Push(g_redoTop, r);
  g_undone = true;
  return cmdResult(true, false);
}

CmdResult_S Redo()
{
  kyCmdScope_C run;
  if (!run.Entered() || !g_redoTop)
    return CmdResult_S();
  CWaitCursor wait;
  if (g_nested == 0)
    g_CmdRegistry()->LogCall(u"redo", nullptr);
  UndoObj_V* r = Pop(g_redoTop);
  {
    NestScope_S nest;
    r->Redo();
  }
  Push(g_undoTop, r);
  return cmdResult(true, false);
}

void ClearUndoHistory()
{
  DeleteAll(g_undoTop);
  ClearRedoStack();
  g_undone = false;
}

void ClearRedoStack()
{
  DeleteAll(g_redoTop);
}

bool CanUndo()
{
  return g_undoTop != nullptr;
}

bool CanRedo()
{
  return g_redoTop != nullptr;
}

int GetUndoCount()
{
  return Count(g_undoTop);
}

int GetRedoCount()
{
  return Count(g_redoTop);
}
