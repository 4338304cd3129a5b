/*
 * Maps in-memory records onto SQL tables and turns that mapping into statements, parameter
 * bindings and row reads. A row of qelTableList ties a user type to a kind, and qelKindDescOf
 * turns the kind into a column list. The statement builders work from a whole list, while
 * qelColumnBind, qelColumnRead and qelColumnClear handle one column of one record. Column order is
 * what ties them together: it sets the layout of a created table, the order of placeholders and
 * the order in which a caller has to bind values. The tables are constant, and the lookup by kind
 * is built once on first use.
 */
#include "qelSchema.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstring>

#include "qelDBConn.h"
#include "qelRecords.h"
#include "qelStore.h"

// The records are plain structures with one non-virtual base; GCC lays them
// out predictably, and offsetof is the only way to describe their fields as
// data.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"

const kyWChar* const qelSumTable = u"OB_QELLib";
const kyWChar* const qelSumUserType = u"fUserType";
const kyWChar* const qelSumDBType = u"fDBType";
const kyWChar* const qelSumObjNo = u"fObjNo";
const kyWChar* const qelSumObjFreeNo = u"fObjFreeNo";
const kyWChar* const qelSumTypeName = u"fTypeName";

// One row per user type: type, storage kind, record size and SQL table name. Several types can
// share a kind and so a column list, as NTag, FTag and VSTag do, while each still has its own
// table. TagD and FileD also share a kind but differ in record size. The last row is all zero with
// a null name, so a scan can stop there without knowing the count.
const qelTableDesc_S qelTableList[qelUserTypeCount + 1] = {
    {qelUT_TypeD, qelDBT_TypeDef, sizeof(qelType_C), u"TypeD"},
    {qelUT_TagD, qelDBT_Desc, sizeof(qelTag_C), u"TagD"},
    {qelUT_FileD, qelDBT_Desc, sizeof(qelMedia_C), u"FileD"},
    {qelUT_ValD, qelDBT_ValDef, sizeof(qelValDef_C), u"ValD"},
    {qelUT_NTag, qelDBT_Relation, sizeof(qelRelation_C), u"NTag"},
    {qelUT_FTag, qelDBT_Relation, sizeof(qelRelation_C), u"FTag"},
    {qelUT_Val, qelDBT_Value, sizeof(qelValue_C), u"Val"},
    {qelUT_CP, qelDBT_CP, sizeof(qelCP_C), u"CP"},
    {qelUT_POI, qelDBT_POI, sizeof(qelPOI_C), u"POI"},
    {qelUT_WP, qelDBT_WP, sizeof(qelWayPoint_C), u"WP"},
    {qelUT_Line, qelDBT_Line, sizeof(qelLine_C), u"Line"},
    {qelUT_Map, qelDBT_Map, sizeof(qelMap_C), u"Map"},
    {qelUT_PropInt, qelDBT_PropInt, sizeof(qelProp_C), u"PropInt"},
    {qelUT_PropDouble, qelDBT_PropDouble, sizeof(qelProp_C), u"PropDouble"},
    {qelUT_PropText, qelDBT_PropText, sizeof(qelProp_C), u"PropText"},
    {qelUT_VP, qelDBT_VP, sizeof(qelVP_C), u"VP"},
    {qelUT_GPSLog, qelDBT_GPSLog, sizeof(qelGPSLog_C), u"GPSLog"},
    {qelUT_VStyle, qelDBT_VStyle, sizeof(qelVStyle_C), u"VStyle"},
    {qelUT_VSTag, qelDBT_Relation, sizeof(qelRelation_C), u"VSTag"},
    {0, 0, 0, nullptr},
};

namespace {

// Builds one qelColumn_S: SQL name, SQL type, field type, byte offset and the kept-on-delete flag,
// here false. The u"" prefix joins with the plain literal to make it a UTF-16 string. The offset
// is cast to 16 bits, so a mapped field must lie within the first 65536 bytes of its record. The
// field type must match the member's real type, since the compiler does not compare them.
#define QEL_COL(cls, field, name, sql, fld) \
  { u"" name, sql, fld, static_cast<uint16_t>(offsetof(cls, field)), false }
// Same as QEL_COL but with the flag set, which makes qelColumnClear leave the field as it is.
#define QEL_KEEP(cls, field, name, sql, fld) \
  { u"" name, sql, fld, static_cast<uint16_t>(offsetof(cls, field)), true }
// Every column list starts with these two. qelSqlUpdate depends on it: index 0 is taken as the row
// key and index 1 onwards as the values to set.
#define QEL_HEAD                                                   \
  QEL_COL(qelObj_C, fID, "fID", qelSql_IntKey, qelFld_Id),         \
      QEL_COL(qelObj_C, fZero, "fZero", qelSql_Int, qelFld_Zero)
// Maps the flag in the common base as one byte. The property lists map their own fUserFlag through
// qelProp_C as 32 bits instead, so the two are not interchangeable.
#define QEL_USERFLAG QEL_COL(qelObj_C, fUserFlag, "fUserFlag", qelSql_Int, qelFld_U8)

// The order of entries here is the order of columns in the SQL table. INSERT statements name no
// columns, so moving or inserting an entry would put values into the wrong columns of tables that
// already exist.
const qelColumn_S kTypeCols[] = {
    QEL_HEAD,
    QEL_COL(qelType_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelType_C, fIcon, "fIcon", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelType_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelType_C, fValID, "fValID", qelSql_Int, qelFld_I32),
    QEL_COL(qelType_C, fOrder, "fOrder", qelSql_Int, qelFld_I32),
    QEL_USERFLAG,
    QEL_COL(qelType_C, fVStyleID, "fVStyleID", qelSql_Int, qelFld_I32),
};

// Offsets come from qelDesc_C, yet the TagD and FileD rows give their records as qelTag_C and
// qelMedia_C. Both types therefore have to keep the qelDesc_C fields at the same offsets for this
// list to fit them.
const qelColumn_S kDescCols[] = {
    QEL_HEAD,
    QEL_COL(qelDesc_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelDesc_C, fObjType, "fObjType", qelSql_Int, qelFld_U8),
    QEL_COL(qelDesc_C, fDescription, "fDescription", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelDesc_C, fUserText, "fUserText", qelSql_Text, qelFld_Text),
};

const qelColumn_S kValDefCols[] = {
    QEL_HEAD,
    QEL_COL(qelValDef_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelValDef_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelValDef_C, fObjType, "fObjType", qelSql_Int, qelFld_U8),
    QEL_COL(qelValDef_C, fNextID, "fNextID", qelSql_Int, qelFld_I32),
    QEL_COL(qelValDef_C, fPrevID, "fPrevID", qelSql_Int, qelFld_I32),
    QEL_USERFLAG,
};

// A macro rather than just an array, so that the value list can repeat the relation columns and
// add its own. The offsets are those of qelRelation_C, so qelValue_C has to keep these fields at
// the same places.
#define QEL_RELATION_COLS                                                    \
  QEL_HEAD, QEL_COL(qelRelation_C, fStartType, "fStartType", qelSql_Int, qelFld_U8), \
      QEL_COL(qelRelation_C, fStartID, "fStartID", qelSql_Int, qelFld_I32),          \
      QEL_COL(qelRelation_C, fEndType, "fEndType", qelSql_Int, qelFld_U8),           \
      QEL_COL(qelRelation_C, fEndID, "fEndID", qelSql_Int, qelFld_I32)

const qelColumn_S kRelationCols[] = {QEL_RELATION_COLS};

const qelColumn_S kValueCols[] = {
    QEL_RELATION_COLS,
    QEL_COL(qelValue_C, fValue, "fValue", qelSql_Text, qelFld_Text),
};

// fName is kept on delete: clearing a record of this kind zeroes its parent, positions and
// coordinates but leaves the text pointer in place.
const qelColumn_S kCPCols[] = {
    QEL_HEAD,
    QEL_COL(qelCP_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelCP_C, fPosX, "fPosX", qelSql_Int, qelFld_I32),
    QEL_COL(qelCP_C, fPosY, "fPosY", qelSql_Int, qelFld_I32),
    QEL_COL(qelCP_C, fLongitude, "fLongitude", qelSql_Double, qelFld_F64),
    QEL_COL(qelCP_C, fLatitude, "fLatitude", qelSql_Double, qelFld_F64),
    QEL_KEEP(qelCP_C, fName, "fName", qelSql_Text, qelFld_Text),
};

// Member and column names part ways here. The integers mapX and mapY are stored in the DOUBLE
// columns fLongitude and fLatitude, which is why they use qelFld_IntAsF64, while the
// floating-point pair goes to fRealLong and fRealLati. Treating mapX as a plain qelFld_F64 would
// read and write eight bytes over a four-byte field.
const qelColumn_S kPOICols[] = {
    QEL_HEAD,
    QEL_COL(qelPOI_C, fName, "fName", qelSql_Varchar128, qelFld_Text),
    QEL_COL(qelPOI_C, fTypeID, "fTypeID", qelSql_Int, qelFld_I32),
    QEL_COL(qelPOI_C, fMapID, "fMapID", qelSql_Int, qelFld_I32),
    QEL_COL(qelPOI_C, mapX, "fLongitude", qelSql_Double, qelFld_IntAsF64),
    QEL_COL(qelPOI_C, mapY, "fLatitude", qelSql_Double, qelFld_IntAsF64),
    QEL_COL(qelPOI_C, fRealLong, "fRealLong", qelSql_Double, qelFld_F64),
    QEL_COL(qelPOI_C, fRealLati, "fRealLati", qelSql_Double, qelFld_F64),
    QEL_COL(qelPOI_C, fAltitude, "fAltitude", qelSql_Double, qelFld_F64),
};

const qelColumn_S kWPCols[] = {
    QEL_HEAD,
    QEL_COL(qelWayPoint_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fNextID, "fNextID", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fGPSLogID, "fGPSLogID", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fMapID, "fMapID", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fPosX, "fPosX", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fPosY, "fPosY", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fLongitude, "fLongitude", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fLatitude, "fLatitude", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fAltitude, "fAltitude", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fOrder, "fOrder", qelSql_Int, qelFld_I32),
    QEL_COL(qelWayPoint_C, fTemperature, "fTemperature", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fMBar, "fMBar", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fBPM, "fBPM", qelSql_Double, qelFld_F64),
    QEL_COL(qelWayPoint_C, fRPM, "fRPM", qelSql_Double, qelFld_F64),
};

// fIsGroup survives qelColumnClear, so a cleared line can still be told apart as group or
// non-group.
const qelColumn_S kLineCols[] = {
    QEL_HEAD,
    QEL_COL(qelLine_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelLine_C, fTypeID, "fTypeID", qelSql_Int, qelFld_I32),
    QEL_KEEP(qelLine_C, fIsGroup, "fIsGroup", qelSql_Int, qelFld_U8),
    QEL_COL(qelLine_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, fVPID, "fVPID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, fStartID, "fStartID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, fEndID, "fEndID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, f1stWPID, "f1stWPID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, fLstWPID, "fLstWPID", qelSql_Int, qelFld_I32),
    QEL_COL(qelLine_C, fMapID, "fMapID", qelSql_Int, qelFld_I32),
};

const qelColumn_S kMapCols[] = {
    QEL_HEAD,
    QEL_COL(qelMap_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelMap_C, fFile, "fFile", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelMap_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelMap_C, fBeCal, "fBeCal", qelSql_Int, qelFld_U8),
    QEL_COL(qelMap_C, fOrder, "fOrder", qelSql_Int, qelFld_I32),
    QEL_COL(qelMap_C, fMapLevel, "fMapLevel", qelSql_Int, qelFld_U8),
    QEL_COL(qelMap_C, fMapGSize, "fMapGSize", qelSql_Int, qelFld_U16),
    QEL_COL(qelMap_C, fMapWidth, "fMapWidth", qelSql_Int, qelFld_I32),
    QEL_COL(qelMap_C, fMapHeight, "fMapHeight", qelSql_Int, qelFld_I32),
    QEL_COL(qelMap_C, fMapGlobal, "fMapGlobal", qelSql_Int, qelFld_U8),
    QEL_COL(qelMap_C, fMapLBLong, "fMapLBLong", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapLBLati, "fMapLBLati", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapLULong, "fMapLULong", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapLULati, "fMapLULati", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapRULong, "fMapRULong", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapRULati, "fMapRULati", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapRBLong, "fMapRBLong", qelSql_Double, qelFld_F64),
    QEL_COL(qelMap_C, fMapRBLati, "fMapRBLati", qelSql_Double, qelFld_F64),
};

// Shared start of the three property lists. They all describe qelProp_C and differ in the last
// column alone, where fValue is mapped as an integer, a double or a text. The kind therefore
// decides which member of fValue is meaningful, and a record must be handled with the list of its
// own kind.
#define QEL_PROP_COLS                                                              \
  QEL_HEAD, QEL_COL(qelProp_C, fName, "fName", qelSql_Varchar256, qelFld_Text),    \
      QEL_COL(qelProp_C, fObjType, "fObjType", qelSql_Int, qelFld_U8),             \
      QEL_COL(qelProp_C, fObjID, "fObjID", qelSql_Int, qelFld_I32),                \
      QEL_COL(qelProp_C, fUserFlag, "fUserFlag", qelSql_Int, qelFld_I32)

const qelColumn_S kPropIntCols[] = {
    QEL_PROP_COLS,
    QEL_COL(qelProp_C, fValue.i, "fValue", qelSql_Int, qelFld_I32),
};
const qelColumn_S kPropDoubleCols[] = {
    QEL_PROP_COLS,
    QEL_COL(qelProp_C, fValue.d, "fValue", qelSql_Double, qelFld_F64),
};
const qelColumn_S kPropTextCols[] = {
    QEL_PROP_COLS,
    QEL_COL(qelProp_C, fValue.t, "fValue", qelSql_Text, qelFld_Text),
};

const qelColumn_S kVPCols[] = {
    QEL_HEAD,
    QEL_COL(qelVP_C, fName, "fName", qelSql_Varchar128, qelFld_Text),
    QEL_COL(qelVP_C, fTypeID, "fTypeID", qelSql_Int, qelFld_I32),
    QEL_COL(qelVP_C, fParentID, "fParentID", qelSql_Int, qelFld_I32),
    QEL_COL(qelVP_C, fPOIID, "fPOIID", qelSql_Int, qelFld_I32),
    QEL_COL(qelVP_C, fWPID, "fWPID", qelSql_Int, qelFld_I32),
    QEL_COL(qelVP_C, fVPID, "fVPID", qelSql_Int, qelFld_I32),
    QEL_COL(qelVP_C, fOrder, "fOrder", qelSql_Int, qelFld_I32),
};

// The two time fields are unsigned 32-bit values kept in signed INT columns, so qelFld_Bits32
// carries the bit pattern across rather than the numeric value.
const qelColumn_S kGPSLogCols[] = {
    QEL_HEAD,
    QEL_COL(qelGPSLog_C, fGPSTime1, "fGPSTime1", qelSql_Int, qelFld_Bits32),
    QEL_COL(qelGPSLog_C, fGPSTime2, "fGPSTime2", qelSql_Int, qelFld_Bits32),
    QEL_COL(qelGPSLog_C, fGPSSpeed, "fGPSSpeed", qelSql_Double, qelFld_F64),
    QEL_COL(qelGPSLog_C, fGSensorX, "fGSensorX", qelSql_Double, qelFld_F64),
    QEL_COL(qelGPSLog_C, fGSensorY, "fGSensorY", qelSql_Double, qelFld_F64),
    QEL_COL(qelGPSLog_C, fGSensorZ, "fGSensorZ", qelSql_Double, qelFld_F64),
};

// Colours use qelFld_Bits32 because a value with the top bit set does not fit a signed 32-bit
// integer: 0xFF000000 is bound as -16777216.
const qelColumn_S kVStyleCols[] = {
    QEL_HEAD,
    QEL_COL(qelVStyle_C, fName, "fName", qelSql_Varchar256, qelFld_Text),
    QEL_COL(qelVStyle_C, fVSDefineType, "fVSDefineType", qelSql_Int, qelFld_U8),
    QEL_COL(qelVStyle_C, fVSStyleType, "fVSStyleType", qelSql_Int, qelFld_U16),
    QEL_COL(qelVStyle_C, fVSPattern, "fVSPattern", qelSql_Int, qelFld_I32),
    QEL_COL(qelVStyle_C, fVSWidth, "fVSWidth", qelSql_Int, qelFld_I32),
    QEL_COL(qelVStyle_C, fVSHeight, "fVSHeight", qelSql_Int, qelFld_I32),
    QEL_COL(qelVStyle_C, fVSFColor, "fVSFColor", qelSql_Int, qelFld_Bits32),
    QEL_COL(qelVStyle_C, fVSBColor, "fVSBColor", qelSql_Int, qelFld_Bits32),
    QEL_COL(qelVStyle_C, fVSOColor, "fVSOColor", qelSql_Int, qelFld_Bits32),
    QEL_COL(qelVStyle_C, fVSFontSize, "fVSFontSize", qelSql_Int, qelFld_I32),
    QEL_COL(qelVStyle_C, fVSFontName, "fVSFontName", qelSql_Varchar128, qelFld_Text),
    QEL_COL(qelVStyle_C, fVSPatternName, "fVSPatternName", qelSql_Varchar128, qelFld_Text),
    QEL_COL(qelVStyle_C, fVSIconName, "fVSIconName", qelSql_Varchar128, qelFld_Text),
};

// The count comes from the array itself, so adding a column needs no second edit. It is stored in
// eight bits, which limits a list to 255 columns, and cols must be a real array, as sizeof on a
// pointer would give a wrong count.
#define QEL_KIND(k, cols) \
  { k, static_cast<uint8_t>(sizeof(cols) / sizeof(cols[0])), cols }

// A new kind needs an entry here, or qelKindDescOf returns null for it, and also a case in
// qelRecordSizeOf.
const qelKindDesc_S kKinds[] = {
    QEL_KIND(qelDBT_TypeDef, kTypeCols),    QEL_KIND(qelDBT_Desc, kDescCols),
    QEL_KIND(qelDBT_ValDef, kValDefCols),   QEL_KIND(qelDBT_Relation, kRelationCols),
    QEL_KIND(qelDBT_Value, kValueCols),     QEL_KIND(qelDBT_CP, kCPCols),
    QEL_KIND(qelDBT_POI, kPOICols),         QEL_KIND(qelDBT_WP, kWPCols),
    QEL_KIND(qelDBT_Line, kLineCols),       QEL_KIND(qelDBT_Map, kMapCols),
    QEL_KIND(qelDBT_PropInt, kPropIntCols), QEL_KIND(qelDBT_PropDouble, kPropDoubleCols),
    QEL_KIND(qelDBT_PropText, kPropTextCols), QEL_KIND(qelDBT_VP, kVPCols),
    QEL_KIND(qelDBT_GPSLog, kGPSLogCols),   QEL_KIND(qelDBT_VStyle, kVStyleCols),
};

// The file is compiled together with others: its table macros end here.
#undef QEL_COL
#undef QEL_KEEP
#undef QEL_HEAD
#undef QEL_USERFLAG
#undef QEL_RELATION_COLS
#undef QEL_PROP_COLS
#undef QEL_KIND

// Turns a column's byte offset into a typed pointer into the record. Nothing is checked: the
// record must be of the kind the column belongs to, and T must match the column's fieldType, or
// neighbouring fields are read or overwritten.
template <class T>
T* i_Field(qelObj_C* rec, const qelColumn_S& col) {
  return reinterpret_cast<T*>(reinterpret_cast<char*>(rec) + col.offset);
}
template <class T>
const T* i_Field(const qelObj_C* rec, const qelColumn_S& col) {
  return reinterpret_cast<const T*>(reinterpret_cast<const char*>(rec) + col.offset);
}

}  // namespace

// Returns null for a kind without a description, so callers have to test the result. The index is
// a uint8_t and the table has 256 slots, so no value can fall outside it.
const qelKindDesc_S* qelKindDescOf(uint8_t kind) {
  // Asked for on every row written: a table by kind rather than a search.
  static const std::array<const qelKindDesc_S*, 256> byKind = [] {
    // The braces set all slots to null, which is what marks an unknown kind. Should a kind be
    // listed twice in kKinds, the first entry wins.
    std::array<const qelKindDesc_S*, 256> t{};
    for (const qelKindDesc_S& d : kKinds)
      if (!t[d.kind]) t[d.kind] = &d;
    return t;
  }();
  return byKind[kind];
}

// Gives the record size by kind, or 0 for an unknown one. For qelDBT_Desc this is the size of
// qelDesc_C, whereas qelTableList holds the sizes of qelTag_C and qelMedia_C; code that needs room
// for a whole TagD or FileD record has to take the size from the table row.
uint32_t qelRecordSizeOf(uint8_t kind) {
  switch (kind) {
    case qelDBT_TypeDef: return sizeof(qelType_C);
    case qelDBT_Desc: return sizeof(qelDesc_C);
    case qelDBT_ValDef: return sizeof(qelValDef_C);
    case qelDBT_Relation: return sizeof(qelRelation_C);
    case qelDBT_Value: return sizeof(qelValue_C);
    case qelDBT_CP: return sizeof(qelCP_C);
    case qelDBT_POI: return sizeof(qelPOI_C);
    case qelDBT_WP: return sizeof(qelWayPoint_C);
    case qelDBT_Line: return sizeof(qelLine_C);
    case qelDBT_Map: return sizeof(qelMap_C);
    case qelDBT_PropInt:
    case qelDBT_PropDouble:
    case qelDBT_PropText: return sizeof(qelProp_C);
    case qelDBT_VP: return sizeof(qelVP_C);
    case qelDBT_GPSLog: return sizeof(qelGPSLog_C);
    case qelDBT_VStyle: return sizeof(qelVStyle_C);
    default: return 0;
  }
}

const kyWChar* qelSqlTypeText(uint8_t sqlType) {
  switch (sqlType) {
    case qelSql_IntKey: return u"INT PRIMARY KEY";
    case qelSql_Int: return u"INT";
    case qelSql_Double: return u"DOUBLE";
    case qelSql_Varchar256: return u"VARCHAR(256)";
    case qelSql_Varchar128: return u"VARCHAR(128)";
    // Covers qelSql_Text as well as any value not listed above.
    default: return u"TEXT";
  }
}

std::u16string qelSqlInt(int64_t v) {
  char buf[32];
  // The error code needs no test: the longest int64_t, sign included, takes 20 characters and the
  // buffer holds 32. The digits are ASCII, so building the UTF-16 string from the char range
  // widens them one by one.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::u16string(buf, r.ptr);
}

// Formats with six decimals and always a point, whatever the locale: 2.5 gives 2.500000. The
// largest finite double has 309 digits before the point, so with sign, point and decimals it needs
// 317 characters and fits the buffer.
std::u16string qelSqlDouble(double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  if (r.ec != std::errc()) return u"0.000000";
  return std::u16string(buf, r.ptr);
}

std::u16string qelSqlCreate(const qelKindDesc_S& desc, const kyWChar* table, int colCount) {
  // A negative or too large colCount means all columns; a smaller one creates a table with just
  // the leading columns. With 2 and the table name CP the result is CREATE TABLE CP (fID INT
  // PRIMARY KEY, fZero INT);
  int n = colCount < 0 || colCount > desc.colCount ? desc.colCount : colCount;
  std::u16string s = u"CREATE TABLE ";
  s += table;
  s += u" (";
  for (int i = 0; i < n; ++i) {
    if (i) s += u", ";
    s += desc.cols[i].name;
    s += u' ';
    s += qelSqlTypeText(desc.cols[i].sqlType);
  }
  s += u");";
  return s;
}

// Placeholders stand for all columns in list order, fID first. A relation has six columns, so NTag
// gives INSERT INTO NTag VALUES (?, ?, ?, ?, ?, ?);
std::u16string qelSqlInsert(const qelKindDesc_S& desc, const kyWChar* table) {
  std::u16string s = u"INSERT INTO ";
  s += table;
  s += u" VALUES (";
  for (int i = 0; i < desc.colCount; ++i) s += i ? u", ?" : u"?";
  s += u");";
  return s;
}

// The placeholder order differs from qelSqlInsert: fZero comes first and fID last. For a relation,
// fZero to fEndID take placeholders one to five and fID the sixth, so a caller cannot reuse the
// insert's parameter numbers.
std::u16string qelSqlUpdate(const qelKindDesc_S& desc, const kyWChar* table) {
  std::u16string s = u"UPDATE ";
  s += table;
  s += u" SET ";
  // fZero and every column after it; fID names the row.
  for (int i = 1; i < desc.colCount; ++i) {
    if (i > 1) s += u", ";
    s += desc.cols[i].name;
    s += u"=?";
  }
  s += u" WHERE ";
  s += desc.cols[0].name;
  s += u"=? ;";
  return s;
}

// Binds one field to the given parameter. The caller chooses the number, since a column's place
// differs between insert and update. The result is that of the bind call, except for text, which
// reports true in any case; an unknown field type binds nothing and gives false.
bool qelColumnBind(qelDBConn_C& conn, int param, const qelColumn_S& col, const qelObj_C* rec) {
  switch (col.fieldType) {
    case qelFld_Id: return conn.BindInt(param, rec->fID);
    case qelFld_Zero: return conn.BindInt(param, rec->fZero);
    case qelFld_U8: return conn.BindInt(param, *i_Field<uint8_t>(rec, col));
    case qelFld_U16: return conn.BindInt(param, *i_Field<uint16_t>(rec, col));
    case qelFld_I32: return conn.BindInt(param, *i_Field<int32_t>(rec, col));
    case qelFld_Bits32: return conn.BindInt(param, static_cast<int32_t>(*i_Field<uint32_t>(rec, col)));
    case qelFld_F64: return conn.BindDouble(param, *i_Field<double>(rec, col));
    // The int32_t is converted to double without loss, so a whole number comes back unchanged when
    // qelColumnRead truncates it.
    case qelFld_IntAsF64: return conn.BindDouble(param, *i_Field<int32_t>(rec, col));
    case qelFld_Text:
      // A null text leaves the parameter unbound, which is NULL.
      conn.BindText(param, *i_Field<const kyWChar*>(rec, col));
      return true;
  }
  return false;
}

// Copies one result column into its field, the reverse of qelColumnBind. colNo is the position in
// the query's result, which the caller has to match to col.
void qelColumnRead(qelDBConn_C& conn, int colNo, const qelColumn_S& col, qelObj_C* rec,
                   qelStore_C* store) {
  switch (col.fieldType) {
    case qelFld_Id:
    case qelFld_Zero: break;  // set by the table when the slot is made
    // Keeps the low eight bits alone: a stored 300 becomes 44. The 16-bit case below narrows in
    // the same way.
    case qelFld_U8: *i_Field<uint8_t>(rec, col) = static_cast<uint8_t>(conn.ColumnUInt(colNo)); break;
    case qelFld_U16: *i_Field<uint16_t>(rec, col) = static_cast<uint16_t>(conn.ColumnUInt(colNo)); break;
    case qelFld_I32: *i_Field<int32_t>(rec, col) = conn.ColumnInt(colNo); break;
    case qelFld_Bits32: *i_Field<uint32_t>(rec, col) = conn.ColumnUInt(colNo); break;
    case qelFld_F64: *i_Field<double>(rec, col) = conn.ColumnDouble(colNo); break;
    case qelFld_IntAsF64: {
      // Truncated toward zero; values outside the 32-bit range are clamped
      // rather than left to undefined conversion.
      double v = conn.ColumnDouble(colNo);
      // The range tests come before the cast because converting an out-of-range double is
      // undefined. NaN fails both of them and then v == v, giving 0. So 12.9 becomes 12, -12.9
      // becomes -12 and 3e9 becomes INT32_MAX.
      int32_t x = v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : v == v ? static_cast<int32_t>(v) : 0;
      *i_Field<int32_t>(rec, col) = x;
      break;
    }
    case qelFld_Text: {
      // The record holds just a pointer, so the text is handed to the store and the field takes
      // what Intern returns. Without a store the field becomes null even if the column has text.
      const kyWChar* t = conn.ColumnText(colNo);
      *i_Field<const kyWChar*>(rec, col) = t && store ? store->Intern(t) : nullptr;
      break;
    }
  }
}

// Resets one field of a deleted record. fID and fZero stay as they are, as do columns marked as
// kept, so running this over a whole list leaves the record identifiable.
void qelColumnClear(const qelColumn_S& col, qelObj_C* rec) {
  if (col.keptOnDelete) return;
  switch (col.fieldType) {
    case qelFld_Id:
    case qelFld_Zero: break;
    case qelFld_U8: *i_Field<uint8_t>(rec, col) = 0; break;
    case qelFld_U16: *i_Field<uint16_t>(rec, col) = 0; break;
    case qelFld_I32:
    // In memory this field is an int32_t although its column is DOUBLE. Clearing it as a double
    // would write eight bytes and spill into the next field.
    case qelFld_IntAsF64: *i_Field<int32_t>(rec, col) = 0; break;
    case qelFld_Bits32: *i_Field<uint32_t>(rec, col) = 0; break;
    case qelFld_F64: *i_Field<double>(rec, col) = 0.0; break;
    // Drops the pointer without freeing anything, as the record does not own the text it got from
    // the store.
    case qelFld_Text: *i_Field<const kyWChar*>(rec, col) = nullptr; break;
  }
}
