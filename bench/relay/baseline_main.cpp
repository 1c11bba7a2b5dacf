// kv-relay-baseline HOST PORT USER TEAM-ID ADDRESS BASE-PORT [COUNT], password
// in KV_PASSWORD: the comparison relay of the relay benchmark. Ends when the
// connection does, or after COUNT datagrams.

#include "BaselineRelay.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const char *password = std::getenv("KV_PASSWORD");
    if (argc < 7 || argc > 8 || !password) {
        std::fprintf(stderr,
                     "usage: KV_PASSWORD=... %s HOST PORT USER TEAM-ID ADDRESS BASE-PORT [COUNT]\n",
                     argv[0]);
        return 1;
    }
    kv::BaselineRelay::Options options;
    options.host = argv[1];
    options.port = uint16_t(std::strtoul(argv[2], nullptr, 10));
    options.user = argv[3];
    for (char &c : options.user)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    options.password = password;
    options.team = uint32_t(std::strtoul(argv[4], nullptr, 10));
    options.address = argv[5];
    options.basePort = uint16_t(std::strtoul(argv[6], nullptr, 10));
    if (argc == 8)
        options.count = std::strtoull(argv[7], nullptr, 10);

    if (!kv::platform::startup())
        return 1;
    kv::BaselineRelay relay(options);
    const bool ok = relay.run();
    std::printf("relayed %llu\n", static_cast<unsigned long long>(relay.relayed()));
    if (!ok)
        std::fprintf(stderr, "kv-relay-baseline: %s\n", relay.errorText().c_str());
    kv::platform::cleanup();
    return ok ? 0 : 2;
}
