#include "uiStrings.h"

#include "resStrings.h"
#include "uiUtil.h"

QString uiLoadString(unsigned id)
{
  kyWStr_C prompt;
  LoadResString(id, prompt);
  return uiQStr(prompt);
}

kyWStr_C uiLoadKyString(unsigned id)
{
  kyWStr_C prompt;
  LoadResString(id, prompt);
  return prompt;
}

QString uiLoadTip(unsigned id)
{
  kyWStr_C tip;
  LoadResStringTip(id, tip);
  return uiQStr(tip);
}
