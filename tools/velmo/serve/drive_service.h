// The drive behind the commissioning page: every library call the page's
// interface makes, one caller at a time, with the answers as JSON.
//
// The library keeps one call at a time itself, but a request is a sequence of
// calls (select a node, read its values, put the link's mode back) that must
// not interleave with another request's: every operation here holds the
// service's lock from its first call to its last. Long transfers (backup,
// compare, restore, store) also hold the job slot, so that a second one is
// refused at once (409) instead of queueing behind the first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "velmo/jobs/change_record.h"

namespace velmo::tool::serve {

// An answer of the interface: the HTTP status and its JSON body.
struct Reply {
  int status = 200;
  nlohmann::json body;
};

// A failure in the shape the interface gives: {code, message}, the message
// being the library's text for the code.
Reply StatusReply(int httpStatus, int32_t code);
Reply MessageReply(int httpStatus, const std::string& message);

// Where a transfer job stands, for the page's progress bar.
struct JobProgress {
  uint64_t serial = 0;  // changes with every report
  std::string job;      // "backup", "diff", "restore", "store", "program", "verify"; empty when none runs
  int32_t done = 0;
  int32_t total = 0;
  std::string name;     // the variable being handled
};

// The journal of one change made from the page, named by its command
// ("serve set", "serve store", "serve restore"). Without one nothing is kept.
using JournalMaker = std::function<jobs::ChangeRecorder(const std::string& command)>;

class DriveService {
 public:
  // reconnect reopens the link after it was lost; true when it is back.
  // beforeProgramming runs before a flash transfer (the tool's own virtual
  // drive gets its programming engine there); may be empty.
  DriveService(std::function<bool()> reconnect, std::function<void()> beforeProgramming = {});

  // Every write made from the page goes into the drive's change journal
  // that maker gives.
  void SetJournal(JournalMaker maker) { journal_ = std::move(maker); }

  Reply Drive();
  Reply Vars();
  Reply Var(const std::string& name);
  Reply PutVar(const std::string& name, const nlohmann::json& body);
  // The live user set into the drive's EEPROM.
  Reply StoreUser();
  Reply Faults();
  // The motor data fields of the drive's feedback device, with units.
  Reply MotorData();
  // Programs (verify false) or verifies the drive's configuration flash with
  // the text of an .isc or .i00 file (isc says which).
  Reply Program(const std::string& fileText, bool isc, bool verify);
  // Makes the drive restart (the confirmation is the page's).
  Reply Reset();

  // The EEPROM user set as a parameter file: *file its text, *fileName the
  // name to save it under (serial number and date). On failure the reply.
  bool Backup(std::string* file, std::string* fileName, Reply* failure);
  Reply Diff(const std::string& fileText);
  Reply Restore(const std::string& fileText, const std::vector<std::string>& only);

  // The numeric variables the names give, in the catalogue's spelling; false
  // with the reply when one is unknown or a text.
  bool StreamNames(const std::vector<std::string>& typed, std::vector<std::string>* names,
                   Reply* failure);
  // One sample of each name; false when the drive is busy with a transfer
  // (for longer than wait) or a read failed (then *linkLost is set).
  bool Sample(const std::vector<std::string>& names, std::chrono::milliseconds wait,
              std::vector<double>* values, bool* linkLost);
  JobProgress Progress() const;
  bool LinkUp() const { return linkUp_.load(); }

 private:
  class Job;
  nlohmann::json VarJson(const std::string& name);
  nlohmann::json DiffRows(const std::string& file, bool* ok, Reply* failure);
  void Report(const std::string& job, int32_t done, int32_t total, const std::string& name);
  // The journal of one change made from the page.
  jobs::ChangeRecorder Recorder(const std::string& command);
  // Before the change: the journal can be written (its folder made, the
  // drive's serial number read); false with the reply when not.
  bool ReadyToJournal(jobs::ChangeRecorder& recorder, Reply* failure);

  std::function<bool()> reconnect_;
  std::function<void()> beforeProgramming_;
  JournalMaker journal_;
  std::timed_mutex lock_;
  std::atomic<bool> jobRunning_{false};
  std::atomic<bool> linkUp_{true};
  mutable std::mutex progressLock_;
  JobProgress progress_;
};

}  // namespace velmo::tool::serve
