#include "riffpeel_run.h"

int main(int argc, char** argv)
{
    return run_riffpeel(argc, argv);
}
