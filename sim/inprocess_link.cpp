#include "sim/inprocess_link.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "sim/inprocess_seam.h"

namespace velmo::sim {

namespace {

// A steady clock keeps due times valid when the system time is changed.
uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// What UseInProcessDrive installed.
struct Installation {
  std::mutex mutex;
  InProcessLink* last = nullptr;
  std::vector<InProcessLink::Exchange> log;
};

// Built on first use and shared by all links; its mutex guards both last and log.
Installation& Installed() {
  static Installation installation;
  return installation;
}

}  // namespace

InProcessLink::InProcessLink(Drive& drive) : drive_(drive) {}

InProcessLink::~InProcessLink() {
  Installation& inst = Installed();
  std::lock_guard<std::mutex> lock(inst.mutex);
  // An older link being destroyed must not clear the pointer to a newer one.
  if (inst.last == this) inst.last = nullptr;
}

bool InProcessLink::Apply(const velmo::platform::SerialSettings& settings) {
  // Counts rejected calls too. A zero baud rate fails and leaves the earlier settings in place.
  ++applyCount_;
  if (settings.baud == 0) return false;
  settings_ = settings;
  return true;
}

bool InProcessLink::SetTimeouts(const velmo::platform::SerialTimeouts& timeouts) {
  timeouts_ = timeouts;
  return true;
}

bool InProcessLink::ClearError(velmo::platform::SerialStatus* status) {
  CollectRawAnswers();
  if (status != nullptr) {
    const uint64_t now = NowMs();
    uint32_t ready = 0;
    for (const Reply& r : replies_) {
      // A delayed reply isn't reported as queued input until it is due.
      if (r.dueMs <= now) ++ready;
    }
    status->errors = 0;
    status->inQueue = ready;
    status->outQueue = 0;
  }
  return true;
}

void InProcessLink::Note(const Exchange& exchange) {
  if (keepLog_) log_.push_back(exchange);
  if (observer_) observer_(exchange);
}

void InProcessLink::Request(uint8_t first, uint8_t second) {
  uint8_t reply = 0;
  const bool delivered = drive_.Serve(first, second, &reply);
  // The low bit marks a write and the upper seven hold the register: 0x2D writes register 22, 0x2C
  // reads it.
  const uint8_t address = static_cast<uint8_t>(first >> 1);
  if (first & 1) {
    Note(Exchange{Exchange::Write, address, second});
  } else {
    Note(Exchange{Exchange::Read, address, reply});
  }
  // The exchange is logged whether or not it was delivered, but only a delivered one queues a
  // reply, writes included.
  if (delivered) {
    replies_.push_back(Reply{reply, NowMs() + static_cast<uint64_t>(drive_.ReplyDelay())});
  }
}

void InProcessLink::Raw(uint8_t value) {
  Note(Exchange{Exchange::RawByte, 0, value});
  drive_.RawByte(value);
  CollectRawAnswers();
}

void InProcessLink::CollectRawAnswers() {
  uint8_t answer = 0;
  while (drive_.TakeRawAnswer(&answer)) replies_.push_back(Reply{answer, NowMs()});
}

bool InProcessLink::Write(const uint8_t* data, uint32_t size) {
  if (data == nullptr && size > 0) return false;
  uint32_t i = 0;
  while (i < size) {
    // The mode is asked again on each pass because a request may switch it partway through the
    // buffer. The size test sends a last odd byte as raw, so data[i + 1] stays in bounds.
    if (drive_.RawMode() || size - i == 1) {
      Raw(data[i]);
      ++i;
    } else {
      Request(data[i], data[i + 1]);
      i += 2;
    }
  }
  return true;
}

int InProcessLink::ReadByte(uint8_t* byte) {
  CollectRawAnswers();
  if (replies_.empty()) return 0;
  const uint64_t now = NowMs();
  const Reply front = replies_.front();
  if (front.dueMs > now) {
    // A delayed reply: wait for it, but no longer than one read attempt.
    const uint64_t attempt = uint64_t{timeouts_.readTotalMultiplierMs} + timeouts_.readTotalConstantMs;
    const uint64_t wait = front.dueMs - now;
    // The reply stays queued when the attempt runs out. With 50 ms to go and 20 ms per attempt,
    // two calls return 0 and the third waits out the remaining 10 ms.
    if (wait > attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
  }
  replies_.pop_front();
  *byte = front.byte;
  return 1;
}

bool InProcessLink::Read(uint8_t* data, uint32_t size, uint32_t* got, uint32_t waitMs) {
  (void)waitMs;
  CollectRawAnswers();
  const uint64_t now = NowMs();
  uint32_t n = 0;
  // Stops at the first reply not yet due, so order is kept. It doesn't wait, and returns true even
  // with zero bytes.
  while (n < size && !replies_.empty() && replies_.front().dueMs <= now) {
    data[n++] = replies_.front().byte;
    replies_.pop_front();
  }
  if (got != nullptr) *got = n;
  return true;
}

bool InProcessLink::FlushOutput() { return true; }

void UseInProcessDrive(Drive& drive, int32_t port) {
  velmo::platform::SetSerialOpener([&drive, port](int32_t number) -> std::unique_ptr<velmo::platform::SerialPort> {
    if (number != port) return nullptr;
    auto link = std::make_unique<InProcessLink>(drive);
    link->SetObserver([](const InProcessLink::Exchange& exchange) {
      Installation& inst = Installed();
      std::lock_guard<std::mutex> lock(inst.mutex);
      inst.log.push_back(exchange);
    });
    Installation& inst = Installed();
    std::lock_guard<std::mutex> lock(inst.mutex);
    // The caller owns the link; this is only a borrowed pointer, which the link's destructor
    // clears.
    inst.last = link.get();
    return link;
  });
}

void ServeInProcess(Drive& drive, int32_t port, bool trace) {
  velmo::platform::SetSerialOpener([&drive, port, trace](int32_t number) -> std::unique_ptr<velmo::platform::SerialPort> {
    if (number != port) return nullptr;
    auto link = std::make_unique<InProcessLink>(drive);
    link->KeepLog(false);  // a session may run for hours
    if (trace) {
      link->SetObserver([](const InProcessLink::Exchange& e) {
        if (e.kind == InProcessLink::Exchange::RawByte) {
          std::fprintf(stderr, "velmo-sim: raw 0x%02X\n", e.value);
        } else {
          std::fprintf(stderr, "velmo-sim: %s %3u = 0x%02X\n",
                       e.kind == InProcessLink::Exchange::Write ? "write" : "read ", e.reg, e.value);
        }
      });
    }
    return link;
  });
}

void StopServingInProcess() { velmo::platform::SetSerialOpener(nullptr); }

void RemoveInProcessDrive() {
  // Links already open keep working and logging, and the collected log is kept.
  velmo::platform::SetSerialOpener(nullptr);
  Installation& inst = Installed();
  std::lock_guard<std::mutex> lock(inst.mutex);
  inst.last = nullptr;
}

InProcessLink* LastInProcessLink() {
  Installation& inst = Installed();
  std::lock_guard<std::mutex> lock(inst.mutex);
  return inst.last;
}

std::vector<InProcessLink::Exchange> InstalledLog() {
  Installation& inst = Installed();
  std::lock_guard<std::mutex> lock(inst.mutex);
  // Returns a copy made under the lock, so links can go on logging while the caller examines it.
  return inst.log;
}

void ClearInstalledLog() {
  Installation& inst = Installed();
  std::lock_guard<std::mutex> lock(inst.mutex);
  inst.log.clear();
}

}  // namespace velmo::sim
