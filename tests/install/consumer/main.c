/* A program built against an installed Velmo: one call into each library. */
#include <stdio.h>

#include "commvelmo.h"
#include "velmo.h"

int main(void) {
  char message[120] = "";
  char version[64] = "";
  ErrorMessage_Velmo(20505, message);
  CommVelmoVersion(version);
  printf("variables %d\nmessage %s\nversion %s\n", (int)GetVarNum_Velmo(), message, version);
  return 0;
}
