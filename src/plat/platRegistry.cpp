/*
 * Keeps the keys and values of a root key as a tree of nodes in memory beside two SQLite tables,
 * regkey and regvalue, that hold the same data. An operation on keys or values takes the store's
 * mutex, calls Sync to pick up commits from other processes, and only then walks the tree, because
 * a reload replaces the nodes below the root. Changes run their SQL first and touch the tree once
 * it has succeeded, so a failed change leaves both as they were. Registry opens a root's store on
 * demand and CloseRegistryStores drops them all.
 */
#include "platRegistry.h"

#include "platCaseFold.h"
#include "platDirs.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace plat {
// Named rather than anonymous: RegistryStore::Impl, declared in the header,
// holds these types as members.
namespace regstore {

struct Val {
  std::u16string name;
  std::u16string fold;
  uint32_t type = kRegNone;
  std::vector<uint8_t> data;
};

// Children are held through unique_ptr, so a Node pointer survives growth of its parent's list.
// Values are held directly, so a Val pointer is good only until the vector grows or shrinks. The
// root has id 0 and no row in regkey.
struct Node {
  int64_t id = 0;
  std::u16string name;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> kids;  // order of creation
  std::vector<Val> values;                  // order of creation

  Node* Kid(std::u16string_view n) const
  {
    for (const auto& k : kids)
      if (EqualNoCase16(k->name, n))
        return k.get();
    return nullptr;
  }
  Val* Value(std::u16string_view n)
  {
    for (Val& v : values)
      if (EqualNoCase16(v.name, n))
        return &v;
    return nullptr;
  }
};

// A statement prepared once and reset after every use.
class Stmt {
public:
  Stmt() = default;
  ~Stmt() { Finalize(); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  void Finalize()
  {
    sqlite3_finalize(st_);
    st_ = nullptr;
  }
  bool Prepare(sqlite3* db, const char* sql)
  {
    Finalize();
    return sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) == SQLITE_OK;
  }
  sqlite3_stmt* get() const { return st_; }
  // SQLite takes the length in bytes, so three UTF-16 units are passed as 6. SQLITE_TRANSIENT
  // makes it copy the text at once, which lets callers bind a temporary such as the result of
  // FoldCase16.
  void Text(int i, std::u16string_view s)
  {
    sqlite3_bind_text16(st_, i, s.data(), static_cast<int>(s.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
  }
  void Int(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  void Blob(int i, const void* p, size_t n)
  {
    // Binding a null pointer would store NULL, which the data column refuses; a zero-length blob
    // keeps an empty value valid.
    if (n == 0)
      sqlite3_bind_zeroblob(st_, i, 0);
    else
      sqlite3_bind_blob64(st_, i, p, n, SQLITE_TRANSIENT);
  }
  // Runs a statement that returns no rows.
  bool Run()
  {
    int rc = sqlite3_step(st_);
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
    return rc == SQLITE_DONE;
  }
  void Reset()
  {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }

private:
  sqlite3_stmt* st_ = nullptr;
};

}  // namespace regstore

namespace {

// Names between backslashes; empty names are skipped.
std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
  // The views point into the caller's text, which must outlive them. A path without names gives an
  // empty list, which Find and CreateKey take as the root.
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos)
      end = path.size();
    if (end > start)
      parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// parent is 0 for keys directly under the root. UNIQUE(parent, fold) stops sibling keys that
// differ only in letter case; PRIMARY KEY(key, fold) does the same for a key's values and is the
// conflict target of the upsert.
const char* const kSchema =
  "CREATE TABLE IF NOT EXISTS regkey("
  " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL,"
  " UNIQUE(parent, fold));"
  "CREATE TABLE IF NOT EXISTS regvalue("
  " key INTEGER NOT NULL, name TEXT NOT NULL, fold TEXT NOT NULL, type INTEGER NOT NULL,"
  " data BLOB NOT NULL, PRIMARY KEY(key, fold));";

// The text is fetched before its size, because the fetch may convert the column to UTF-16 and the
// byte count must describe the converted form: 6 bytes become 3 units. NULL gives an empty string.
std::u16string ColumnText(sqlite3_stmt* st, int i)
{
  const void* p = sqlite3_column_text16(st, i);
  int n = sqlite3_column_bytes16(st, i);
  if (!p)
    return std::u16string();
  return std::u16string(static_cast<const char16_t*>(p), static_cast<size_t>(n) / 2);
}

}  // namespace

// Once the constructor is done, mu guards everything here but file and persistent. Those two are
// set in Open and then stay fixed, so their accessors take no lock.
struct RegistryStore::Impl {
  std::mutex mu;
  std::string file;
  sqlite3* db = nullptr;
  bool persistent = false;
  int64_t dataVersion = -1;
  regstore::Node root;
  regstore::Stmt version, insKey, upsertVal, delVal, delKeyValues, delKey;
  regstore::Stmt begin, commit, rollback;

  ~Impl() { CloseDb(); }

  // Statements must go before the connection, or it stays open.
  void CloseDb()
  {
    for (regstore::Stmt* s : {&version, &insKey, &upsertVal, &delVal, &delKeyValues, &delKey, &begin,
                              &commit, &rollback})
      s->Finalize();
    sqlite3_close(db);
    db = nullptr;
  }

  bool OpenDb(const std::string& path, bool onDisk)
  {
    CloseDb();
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, so its use relies on
    // mu.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK)
      return false;
    if (onDisk) {
      sqlite3_busy_timeout(db, 5000);
      // WAL with NORMAL sync: each write is one cheap commit, and a crash loses
      // at most the last writes, never the file.
      sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                   nullptr);
    }
    // sqlite3_open_v2 does not read the file yet, so one that is not a database gets this far and
    // is refused here.
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
      return false;
    // The upsert's SET list leaves out name, so an existing value keeps its spelling. It updates
    // in place, so the row also keeps its rowid, by which Load orders values. BEGIN IMMEDIATE
    // takes the write lock at once, so a busy file is met before the first change and not halfway
    // through.
    return version.Prepare(db, "PRAGMA data_version") &&
           insKey.Prepare(db, "INSERT INTO regkey(parent, name, fold) VALUES(?1, ?2, ?3)") &&
           upsertVal.Prepare(db,
                             "INSERT INTO regvalue(key, name, fold, type, data) "
                             "VALUES(?1, ?2, ?3, ?4, ?5) ON CONFLICT(key, fold) DO UPDATE "
                             "SET type = excluded.type, data = excluded.data") &&
           delVal.Prepare(db, "DELETE FROM regvalue WHERE key = ?1 AND fold = ?2") &&
           delKeyValues.Prepare(db, "DELETE FROM regvalue WHERE key = ?1") &&
           delKey.Prepare(db, "DELETE FROM regkey WHERE id = ?1") &&
           begin.Prepare(db, "BEGIN IMMEDIATE") && commit.Prepare(db, "COMMIT") &&
           rollback.Prepare(db, "ROLLBACK");
  }

  void Open(const std::string& path)
  {
    file = path;
    // Settings may hold protected tokens: the store is private, and so are
    // the -wal and -shm files, which SQLite makes with the store's mode. A
    // new store is made private before SQLite makes them.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
    persistent = OpenDb(path, true);
    if (persistent) {
      for (const char* suffix : {"", "-wal", "-shm"}) chmod((path + suffix).c_str(), 0600);
    } else {
      std::fprintf(stderr, "registry store %s cannot be used (%s); settings are kept in memory\n",
                   path.c_str(), db ? sqlite3_errmsg(db) : "out of memory");
      if (!OpenDb(":memory:", false))
        CloseDb();
    }
    Load();
  }

  // Reads the whole file into the memory copy.
  void Load()
  {
    // Clearing the lists destroys the nodes below the root, so no Node or Val pointer may be held
    // across a Load.
    root.kids.clear();
    root.values.clear();
    if (!db)
      return;
    std::unordered_map<int64_t, regstore::Node*> byId;
    byId[0] = &root;
    struct Row {
      int64_t id, parent;
      std::u16string name;
    };
    std::vector<Row> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id, parent, name FROM regkey ORDER BY id", -1, &st,
                           nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), ColumnText(st, 2)});
    }
    sqlite3_finalize(st);
    // Parents are normally older than their children, but link in as many
    // passes as it takes; rows whose parent is gone are left out.
    bool progress = true;
    // Each pass links the rows whose parent is already in byId. If key 2 has parent 3, the first
    // pass links 3 and the second links 2; a pass that links nothing ends the loop.
    while (progress && !rows.empty()) {
      progress = false;
      for (size_t i = 0; i < rows.size();) {
        auto p = byId.find(rows[i].parent);
        if (p == byId.end()) {
          ++i;
          continue;
        }
        auto n = std::make_unique<regstore::Node>();
        n->id = rows[i].id;
        n->name = std::move(rows[i].name);
        n->parent = p->second;
        byId[n->id] = n.get();
        p->second->kids.push_back(std::move(n));
        // i stays where it is, since the erase moves the next row into this place.
        rows.erase(rows.begin() + static_cast<long>(i));
        progress = true;
      }
    }
    st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, name, fold, type, data FROM regvalue ORDER BY rowid", -1,
                           &st, nullptr) == SQLITE_OK) {
      while (sqlite3_step(st) == SQLITE_ROW) {
        auto k = byId.find(sqlite3_column_int64(st, 0));
        if (k == byId.end())
          continue;
        regstore::Val v;
        v.name = ColumnText(st, 1);
        v.fold = ColumnText(st, 2);
        v.type = static_cast<uint32_t>(sqlite3_column_int64(st, 3));
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 4));
        int n = sqlite3_column_bytes(st, 4);
        if (p && n > 0)
          v.data.assign(p, p + n);
        k->second->values.push_back(std::move(v));
      }
    }
    sqlite3_finalize(st);
  }

  // Reloads when another connection has committed since the last look.
  void Sync()
  {
    if (!persistent)
      return;
    // SQLite changes data_version only for commits made by other connections, so our own writes,
    // which update the tree themselves, cause no reload.
    int64_t v = -1;
    if (sqlite3_step(version.get()) == SQLITE_ROW)
      v = sqlite3_column_int64(version.get(), 0);
    version.Reset();
    if (v != dataVersion) {
      // The first call only records the number, as Open has just loaded the file. Later, a change
      // from 3 to 4, say, reloads the tree.
      if (dataVersion != -1)
        Load();
      dataVersion = v;
    }
  }

  regstore::Node* Find(std::u16string_view path)
  {
    regstore::Node* n = &root;
    for (auto part : SplitPath(path)) {
      n = n->Kid(part);
      if (!n)
        return nullptr;
    }
    return n;
  }

  bool Begin() { return db && begin.Run(); }
  bool Commit()
  {
    // A commit that fails can leave the transaction open, and the next BEGIN would then fail too,
    // so it is rolled back.
    if (commit.Run())
      return true;
    rollback.Run();
    return false;
  }
  void Rollback() { rollback.Run(); }

  void CollectIds(const regstore::Node* n, std::vector<int64_t>& ids)
  {
    ids.push_back(n->id);
    for (const auto& k : n->kids)
      CollectIds(k.get(), ids);
  }
};

RegistryStore::RegistryStore(const std::string& file) : impl_(std::make_unique<Impl>())
{
  impl_->Open(file);
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->Sync();
}

RegistryStore::~RegistryStore() = default;

bool RegistryStore::persistent() const
{
  return impl_->persistent;
}

const std::string& RegistryStore::file() const
{
  return impl_->file;
}

bool RegistryStore::KeyExists(std::u16string_view path)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->Sync();
  return impl_->Find(path) != nullptr;
}

bool RegistryStore::CreateKey(std::u16string_view path)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.Sync();
  regstore::Node* n = &d.root;
  auto parts = SplitPath(path);
  size_t i = 0;
  // Goes down as far as the keys exist. For A\B\C with only A present it stops at i = 1 with n at
  // A, leaving B and C to be made.
  for (; i < parts.size(); ++i) {
    regstore::Node* k = n->Kid(parts[i]);
    if (!k)
      break;
    n = k;
  }
  if (i == parts.size())
    return true;
  if (!d.Begin())
    return false;
  std::vector<int64_t> ids;
  int64_t parent = n->id;
  // Each new row is the parent of the next: B goes in under A's id, then C under the id SQLite has
  // just given B.
  for (size_t j = i; j < parts.size(); ++j) {
    d.insKey.Int(1, parent);
    d.insKey.Text(2, parts[j]);
    d.insKey.Text(3, FoldCase16(parts[j]));
    if (!d.insKey.Run()) {
      d.Rollback();
      return false;
    }
    parent = sqlite3_last_insert_rowid(d.db);
    ids.push_back(parent);
  }
  if (!d.Commit())
    return false;
  // Nodes are added only after the commit, with ids[0] for B and ids[1] for C, so a rolled-back
  // insert leaves nothing in memory.
  for (size_t j = i; j < parts.size(); ++j) {
    auto k = std::make_unique<regstore::Node>();
    k->id = ids[j - i];
    k->name = std::u16string(parts[j]);
    k->parent = n;
    regstore::Node* next = k.get();
    n->kids.push_back(std::move(k));
    n = next;
  }
  return true;
}

bool RegistryStore::DeleteKey(std::u16string_view path)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.Sync();
  regstore::Node* n = d.Find(path);
  if (!n || n == &d.root)
    return false;
  // Nothing in the tables cascades, so the ids of the whole subtree are collected from the tree.
  // The values must go with their keys: SQLite may give a freed id to a later key, which would
  // otherwise inherit them.
  std::vector<int64_t> ids;
  d.CollectIds(n, ids);
  if (!d.Begin())
    return false;
  for (int64_t id : ids) {
    d.delKeyValues.Int(1, id);
    d.delKey.Int(1, id);
    if (!d.delKeyValues.Run() || !d.delKey.Run()) {
      d.Rollback();
      return false;
    }
  }
  if (!d.Commit())
    return false;
  // Erasing the entry destroys n and everything below it, so the loop stops at once and n is not
  // used again.
  auto& kids = n->parent->kids;
  for (auto it = kids.begin(); it != kids.end(); ++it) {
    if (it->get() == n) {
      kids.erase(it);
      break;
    }
  }
  return true;
}

bool RegistryStore::SubKeys(std::u16string_view path, std::vector<std::u16string>& names)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->Sync();
  regstore::Node* n = impl_->Find(path);
  if (!n)
    return false;
  names.clear();
  for (const auto& k : n->kids)
    names.push_back(k->name);
  return true;
}

bool RegistryStore::GetValues(std::u16string_view path, std::vector<RegValue>& values)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->Sync();
  regstore::Node* n = impl_->Find(path);
  if (!n)
    return false;
  values.clear();
  values.reserve(n->values.size());
  for (const regstore::Val& v : n->values)
    values.push_back(RegValue{v.name, v.type, v.data});
  return true;
}

bool RegistryStore::GetValue(std::u16string_view path, std::u16string_view name, RegValue& value)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->Sync();
  regstore::Node* n = impl_->Find(path);
  regstore::Val* v = n ? n->Value(name) : nullptr;
  if (!v)
    return false;
  value = RegValue{v->name, v->type, v->data};
  return true;
}

bool RegistryStore::SetValue(std::u16string_view path, std::u16string_view name, uint32_t type,
                             const void* data, size_t size)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.Sync();
  regstore::Node* n = d.Find(path);
  if (!n || !d.db)
    return false;
  std::u16string fold = FoldCase16(name);
  d.upsertVal.Int(1, n->id);
  d.upsertVal.Text(2, name);
  d.upsertVal.Text(3, fold);
  d.upsertVal.Int(4, type);
  d.upsertVal.Blob(5, data, size);
  // A single statement commits by itself, so no Begin is needed here.
  if (!d.upsertVal.Run())
    return false;
  const auto* p = static_cast<const uint8_t*>(data);
  regstore::Val* v = n->Value(name);
  if (!v) {
    n->values.push_back(regstore::Val{std::u16string(name), std::move(fold), type, {}});
    v = &n->values.back();
  }
  v->type = type;
  v->data.assign(p, p + (p ? size : 0));
  return true;
}

bool RegistryStore::DeleteValue(std::u16string_view path, std::u16string_view name)
{
  std::lock_guard<std::mutex> lock(impl_->mu);
  Impl& d = *impl_;
  d.Sync();
  regstore::Node* n = d.Find(path);
  regstore::Val* v = n ? n->Value(name) : nullptr;
  if (!v)
    return false;
  // The row is addressed by the stored fold, so a name given in another letter case deletes the
  // same row.
  d.delVal.Int(1, n->id);
  d.delVal.Text(2, v->fold);
  if (!d.delVal.Run())
    return false;
  n->values.erase(n->values.begin() + (v - n->values.data()));
  return true;
}

const char* RegistryFileName(RegRoot root)
{
  switch (root) {
  case RegRoot::ClassesRoot:
    return "HKEY_CLASSES_ROOT.db";
  case RegRoot::CurrentUser:
    return "HKEY_CURRENT_USER.db";
  case RegRoot::LocalMachine:
    return "HKEY_LOCAL_MACHINE.db";
  case RegRoot::Users:
    return "HKEY_USERS.db";
  case RegRoot::None:
    break;
  }
  return nullptr;
}

namespace {

std::mutex g_storesMu;
// Indexed by RegRoot: 1 to 4 for the four roots, while slot 0, for None, stays empty.
std::unique_ptr<RegistryStore> g_stores[5];

}  // namespace

RegistryStore* Registry(RegRoot root)
{
  // None and numbers outside the enum end here, which also keeps the null that RegistryFileName
  // returns for None out of the path built below.
  int i = static_cast<int>(root);
  if (i <= 0 || i >= 5)
    return nullptr;
  std::lock_guard<std::mutex> lock(g_storesMu);
  // ConfigDir is asked only when a store is opened. The lock is held meanwhile, so two first
  // callers cannot open the same root twice.
  if (!g_stores[i])
    g_stores[i] = std::make_unique<RegistryStore>(ConfigDir() + "/" + RegistryFileName(root));
  return g_stores[i].get();
}

void CloseRegistryStores()
{
  std::lock_guard<std::mutex> lock(g_storesMu);
  for (auto& s : g_stores)
    s.reset();
}

}  // namespace plat
