// Priority boost around one serial exchange with the drive.
//
// On Windows the boost puts the process in the real-time priority class and
// the calling thread at time-critical priority; the unboost sets the normal
// class and normal thread priority. On POSIX both do nothing: the exchange
// waits in poll() and is woken as the reply arrives, and real-time
// scheduling of a thread that may wait or spin would only starve others.
#pragma once

namespace velmo::platform {

// Raises the process and the calling thread for a short exchange (best effort).
void BoostPriority();
// Sets both back to normal (not to what they were before).
void UnboostPriority();

}  // namespace velmo::platform
