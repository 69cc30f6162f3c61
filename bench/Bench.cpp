// ovrix-bench: runs programs and machines at full throttle and reports speed.

#include <cstdio>
#include <cstring>
#include <string>

static int usage()
{
    std::printf("usage: ovrix-bench cpm --cpu 8080 PROGRAM.COM\n");
    return 2;
}

int main(int argc, char** argv)
{
    (void)argv;
    if (argc < 2)
        return usage();
    return usage();
}
