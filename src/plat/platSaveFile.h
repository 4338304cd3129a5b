// Saving user data (exports, archives, settings files, pictures) over a target.
//
// A writer fills a fresh temporary file and the saver puts it in place only
// on success, so a failed save leaves the old target as it was:
// - a regular file (or a new name) is replaced by renaming the temporary file
//   from the same folder over it;
// - a symbolic link keeps its place: the file it leads to is replaced (or
//   made, when the link leads nowhere yet);
// - a device or a FIFO is never renamed over: the finished bytes are written
//   into it.
// The new file has the mode of the file it replaces, or the umask's default.
// It is synced before it takes the target's name, and the folder after (at
// the end of a FolderSyncBatch when one is open on the thread). A save made
// for a SaveBatch (below) is synced with the batch's others and renamed when
// the batch is finished.
// Temporary files beside the target that an earlier run left (killed while
// writing) are removed when the target is written again, and the private
// folders of writers (below) left in a folder when anything is written there.
// Only names of our own form (SaveTempPrefix) are ever removed: a user's
// hidden files beside the target stay, whatever they are called.
// Writers that need a path (minizip, stdio) open Path(); the others may use
// Fd(). The rename goes through Files(), where a test may make it fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plat {

class SaveBatch;

class FileSaver {
public:
  FileSaver() = default;
  ~FileSaver() { Abort(); }
  FileSaver(const FileSaver&) = delete;
  FileSaver& operator=(const FileSaver&) = delete;

  // Makes the temporary file for target; false (LastError() set, nothing
  // made) when the target is a folder or no temporary file can be made.
  // Without durable the syncs are left out: for working copies that are
  // written by the thousand (image tiles) and whose lasting form is elsewhere.
  bool Begin(const std::string& target, bool durable = true);
  // As Begin, for a file the program keeps for itself (a page holding the
  // map host's secret address): it is saved with mode 0600 whatever it
  // replaces, and never readable by others meanwhile.
  bool BeginPrivate(const std::string& target, bool durable = true);
  // For a writer that makes its output file itself and refuses an existing
  // one (exiftool -o): Path() names a file not made yet, in a private folder
  // beside the target (mode 0700, so nobody else can put anything there),
  // and Fd() is -1. Commit opens what the writer made; a regular target
  // only (false with EINVAL for a device or a FIFO).
  bool BeginForWriter(const std::string& target, bool durable = true);
  // The temporary file to write into (exists, empty) and a descriptor of it
  // open for reading and writing.
  const std::string& Path() const { return temp_; }
  int Fd() const { return fd_; }
  // Puts the written bytes in place; false (LastError() set) when that
  // failed, the target then untouched and the temporary file gone.
  bool Commit();
  // Drops the temporary file.
  void Abort();

private:
  bool i_Begin(const std::string& target, bool durable, bool forWriter, bool privateFile = false);

  SaveBatch* batch_ = nullptr;  // the batch that takes the committed file
  bool direct_ = false;  // the target is a device or a FIFO
  int fd_ = -1;
  std::string folder_;  // the private folder of BeginForWriter
  int mode_ = -1;  // the replaced file's mode
  bool large_ = false;  // the replaced file is large
  bool durable_ = true;
  std::string target_;  // the path finally written (a link's file)
  std::string temp_;
};

// Saves made on this thread while one is alive (the outermost counts) leave
// the folder sync that makes their rename last to its end: each folder is
// synced once there. Every file is still synced before its rename, so a
// crash before the end brings back a replaced file as it was before or
// leaves it as saved, never damaged. For runs that save many files into one
// folder (a geotag run over a folder of photos).
class FolderSyncBatch {
public:
  FolderSyncBatch();
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

private:
  friend class FileSaver;
  friend class SaveBatch;
  // Syncs the folder now, or records it for the end of the open batch.
  static void SyncFolder(const std::string& dir);

  FolderSyncBatch* outer_;
  std::vector<std::string> folders_;
};

// Puts many saves in place together, for a run that writes many files (a
// geotag run over a folder of photos): one sync for all of them instead of
// one per file. The durable saves that a write given to Add commits on this
// thread are held: each written copy stays beside its target under its
// temporary name. Finish (and the end of the batch, and Add when the batch
// holds many files or bytes) then makes every held copy lasting in one pass
// (FileOps::SyncFiles), renames each over its target, and syncs each folder
// once. A target is never replaced by a copy that is not on the disk yet: a
// failed sync renames nothing and drops every held copy; a failed rename
// drops that copy alone. Saves of devices and FIFOs and saves without a sync
// are made as without a batch.
// On a nearly full disk the held copies take the room that the files they
// replace give back only when renamed over them: a write that fails with
// ENOSPC or EDQUOT while copies are held drops what it held itself, the
// batch is finished, and the write is run once more, so a batch saves what
// saving one file at a time would have saved.
class SaveBatch {
public:
  // What a write's saves came to: true when each took its target's place,
  // false (LastError() set) when any did not.
  using Done = std::function<void(bool ok)>;

  SaveBatch();
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;

  // Runs write, whose durable saves the batch holds, and returns what it
  // returned. target is the file write replaces, which it may read first:
  // when a save over it is held, the batch is finished before, so write
  // reads it as saved. done is called once when write returned true: at
  // once (true) when write held nothing, else when the batch puts its saves
  // in place (done may Add again then).
  bool Add(const std::string& target, const std::function<bool()>& write, Done done);
  // Puts every held save in place, as above.
  void Finish() { i_Finish(false); }

private:
  friend class FileSaver;
  struct Held {
    int fd = -1;
    std::string temp;
    std::string folder;  // a writer's private folder
    std::string target;
    bool large = false;
    uint64_t size = 0;
  };
  struct Group {
    size_t begin = 0, end = 0;  // its saves in held_
    Done done;
  };
  // Called by the saves of a write: the folder before its copy is written,
  // then the copy, which the batch now owns.
  bool i_NoteFolder(const std::string& dir);
  void i_Hold(Held held, uint64_t size);
  // Runs write with its durable saves held by this batch.
  bool i_Run(const std::function<bool()>& write);
  // Removes the held copies from index from on, unrenamed.
  void i_Drop(size_t from);
  // With freeNow the replaced files give back their room before it returns.
  void i_Finish(bool freeNow);

  std::vector<Held> held_;
  std::vector<Group> groups_;
  std::map<std::string, int> folders_;  // each folder's descriptor
  uint64_t bytes_ = 0;
};

// The start of our temporary names beside a file called name: "." and the
// name (cut to fit the system's limit) and a marker of ours; six random
// letters or digits complete it (as mkstemp's "XXXXXX" does). Other writers
// of temporaries beside a target use it too, so what a killed run of theirs
// left is removed in the same way.
std::string SaveTempPrefix(const std::string& name);

// Ends the thread that closes replaced files after their saves, once what it
// holds is closed; saves made later close them themselves. At the program's
// end, before its statics go.
void StopSaveThreads();

// Saves size bytes over path through a FileSaver.
bool SaveFileBytes(const std::string& path, const void* data, size_t size, bool durable = true);

}  // namespace plat
