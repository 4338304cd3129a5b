// kyJson_C: the in-memory JSON value that carries every command's arguments
// and results, the page options and the web answers once they are read.
//
// A value owns its content and the whole tree below it. Heap values handed to
// Append, SetMember or InsertMember become the container's when the call
// succeeds; when it fails the caller still owns them. Object members are kept
// in code-unit order of their names (kyWcsLess), and every walk over an object,
// the text output included, goes in that order.
//
// ToString renders one fixed single-line layout (" [ a , b ] ", " { "n" : v } ")
// that the command record and the page scripts rely on; numbers are printed
// locale-free.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kyMem.h"

enum kyJsonType : int32_t {
  kyJT_None = 0,     // no value yet
  kyJT_String = 1,
  kyJT_String2 = 2,  // never produced; handled like a string where it can occur
  kyJT_Literal = 3,
  kyJT_Double = 4,
  kyJT_Int64 = 5,
  kyJT_Array = 6,
  kyJT_Object = 7,
};

enum kyJsonLiteral : int32_t {
  kyJL_True = 0,
  kyJL_False = 1,
  kyJL_Null = 2,
};

class kyJson_C;

// Element list of an array, in insertion order; the array owns the elements.
typedef std::vector<kyJson_C*> kyJsonArray_T;
// Members of an object by name; the object owns the values.
typedef std::map<std::u16string, kyJson_C*, std::less<>> kyJsonMap_T;

// One byte through the Windows-1252 code page by its unsigned value. The five
// bytes the code page leaves undefined keep their own value.
kyWChar kyCp1252ToWChar(unsigned char b);

// Widens at most cap - 1 bytes of src through Windows-1252 into dst and writes
// a NUL; returns the number of bytes converted. NULL src gives "".
int kyStrToWcsN(kyWChar* dst, const char* src, int cap);

// Appends the text escaped for a JSON string and wrapped in double quotes:
// backslash, double quote, LF and CR are escaped, nothing else.
void kyJsonQuote(std::u16string& out, std::u16string_view text);

class kyJson_C {
public:
  kyJson_C();
  kyJson_C(const kyWChar* s);
  kyJson_C(int v);
  kyJson_C(long v);
  kyJson_C(long long v);
  kyJson_C(double v);
  kyJson_C(float v);
  kyJson_C(const char* s);
  kyJson_C(const std::u16string& s);
  // The empty value of the type; an unknown code gives type 0.
  kyJson_C(kyJsonType type);
  // Copies are deep.
  kyJson_C(const kyJson_C& other);
  kyJson_C(kyJson_C&& other) noexcept;
  ~kyJson_C();

  kyJson_C& operator=(const kyJson_C& other);
  kyJson_C& operator=(kyJson_C&& other) noexcept;
  kyJson_C& operator=(int v);
  kyJson_C& operator=(long v);
  kyJson_C& operator=(long long v);
  kyJson_C& operator=(double v);
  kyJson_C& operator=(float v);
  kyJson_C& operator=(const char* s);
  kyJson_C& operator=(const kyWChar* s);
  kyJson_C& operator=(const std::u16string& s);

  // ---- Setters: free the old content, set the new; always true ------------
  // NULL texts count as empty.
  bool SetString(const kyWChar* s);
  bool SetStdString(const std::u16string& s);
  bool SetStdString(std::u16string&& s);
  // Widened through Windows-1252.
  bool SetStringA(const char* s);
  bool SetInt(int v);
  bool SetInt64(int64_t v);
  bool SetDouble(double v);
  bool SetLiteral(kyJsonLiteral lit);
  // 1 gives true, 0 false, any other byte null.
  bool SetBool(unsigned char b);
  bool SetArray();
  bool SetObject();

  // ---- Containers ---------------------------------------------------------
  // Arrays only: takes ownership of the element on success.
  bool Append(kyJson_C* element);
  // Arrays only: appends a deep copy (a source of type 0 gives an element of type 0).
  bool AppendCopy(const kyJson_C& value);
  // Objects only: adds the member when the name is new and takes ownership of
  // the value; an existing member is never replaced.
  bool SetMember(const kyWChar* name, kyJson_C* value);
  bool SetMemberCopy(const kyWChar* name, const kyJson_C& value);
  bool SetMemberCopy(const std::u16string& name, const kyJson_C& value);
  bool InsertMember(const std::u16string& name, kyJson_C* value);
  // Objects only: the member of that name, added with type 0 when absent; NULL
  // for any other type, so reading an absent argument of an object never fails.
  kyJson_C* GetMember(const kyWChar* name);
  // The name widened through Windows-1252.
  kyJson_C* GetMemberA(const char* name);
  // Objects only: destroys the member; false when there is none of that name.
  bool RemoveMember(const kyWChar* name);
  // NULL unless the value is an array / object / a string of type 1.
  kyJsonArray_T* GetArray();
  const kyJsonArray_T* GetArray() const;
  kyJsonMap_T* GetObjectMap();
  const kyJsonMap_T* GetObjectMap() const;
  std::u16string* GetStdString();
  const std::u16string* GetStdString() const;

  // ---- Views and upkeep ---------------------------------------------------
  kyJsonType GetType() const { return m_eType; }
  // Literal true 1, false and null 0; a double truncated toward zero (held to
  // the 64-bit range, NaN 0); an integer as is; anything else the default.
  int64_t ToInt64(int64_t def = 0) const;
  // Doubles and integers only; anything else, literals included, the default.
  double ToDouble(double def = 0.0) const;
  // A new NUL-terminated text (release with kyFree); never NULL. Type 0 gives
  // the default text. Strings come out raw, or escaped and quoted with the
  // quote flag; member names are always quoted.
  kyWChar* ToString(const kyWChar* defText = u"", bool quote = false) const;
  // The same text appended to out.
  void AppendText(std::u16string& out, const kyWChar* defText, bool quote) const;

  // Empties the content and keeps the type; false for type 0.
  bool ClearValue();
  // Frees the content and sets type 0.
  bool Reset();
  // Deep copy of the source; false and nothing changed for a source of type 0.
  bool CopyFrom(const kyJson_C& src);

  // When set, containers put a line feed after each " , " separator.
  void SetLineBreaks(bool on) { m_bLineBreaks = on; }
  bool GetLineBreaks() const { return m_bLineBreaks; }

private:
  void i_Take(kyJson_C& other);

  kyJsonType m_eType = kyJT_None;
  union {
    std::u16string* m_pStr;
    int32_t m_nLit;
    double m_dVal;
    int64_t m_nVal;
    kyJsonArray_T* m_pArr;
    kyJsonMap_T* m_pObj;
  };
  bool m_bLineBreaks = false;
};
