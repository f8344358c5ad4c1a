// Priority boost around one serial exchange with the drive.
#pragma once

namespace velmo::platform {

// Raises the process and the calling thread for a short exchange (best effort).
void BoostPriority();
// Sets both back to normal (not to what they were before).
void UnboostPriority();

}  // namespace velmo::platform
