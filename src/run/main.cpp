// The entry point of culldirs.

#include "run/run_state.h"

int main(int argc, char** argv)
{
    host_start(&argc, &argv);
    int status = run_program(argc, argv);
    host_finish();
    return status;
}
