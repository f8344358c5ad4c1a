/* A program built against an installed Velmo: one call into each library,
 * and the status names. */
#include <stdio.h>

#include "commvelmo.h"
#include "velmo.h"
#include "velmo_status.h"

int main(void) {
  char message[120] = "";
  char version[64] = "";
  const int written = VELMO_STATUS(VELMO_CONTEXT_WRITE_FILE, 0, VELMO_CANNOT_OPEN_FILE);
  ErrorMessage_Velmo(VELMO_STATUS(VELMO_CONTEXT_SEND_TO_FPGA, 5, VELMO_WRONG_DATA_TO_FPGA), message);
  CommVelmoVersion(version);
  printf("variables %d\nmessage %s\nversion %s\n", (int)GetVarNum_Velmo(), message, version);
  printf("status %d %d %d %d\n", written, VELMO_STATUS_BASE(written), VELMO_STATUS_ITEM(written),
         VELMO_STATUS_CONTEXT(written));
  return 0;
}
