// The progress receiver's meta-object lives here.
#include "task_receivers.h"
