/* A program built against an installed Velmo: calls into each library. */
#include <stdio.h>

#include "commvelmo.h"
#include "velmo.h"
#include "velmo_jobs.h"

int main(void) {
  char message[120] = "";
  char version[64] = "";
  ErrorMessage_Velmo(20505, message);
  CommVelmoVersion(version);
  printf("variables %d\nmessage %s\nversion %s\n", (int)GetVarNum_Velmo(), message, version);
  /* The jobs: the default user set into offline node 1, then a refusal. */
  int32_t done = VelmoJobs_Defaults(VELMO_JOBS_USER, 1);
  int32_t refused = VelmoJobs_Defaults(7, 1);
  char why[240] = "";
  VelmoJobs_LastError(why, (int32_t)sizeof why);
  printf("jobs %d %d %s\n", (int)done, (int)refused, why);
  return 0;
}
