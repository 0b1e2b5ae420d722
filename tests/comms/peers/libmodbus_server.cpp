// A libmodbus server holding the registers the peer tests read.
//
//   libmodbus_server tcp ADDRESS        Modbus/TCP on a free port of ADDRESS (any unit)
//   libmodbus_server rtu DEVICE UNIT    Modbus-RTU on a serial device, answering UNIT only
//
// Prints "ready [PORT]" once it answers.

#include <modbus/modbus.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
modbus_mapping_t* registers() {
    modbus_mapping_t* map = modbus_mapping_new(0, 0, 200, 10);
    // input 0 flow 1234, 1-2 usage 0x00015678 low half first, 3 units 0x0105;
    // holding 10-11 the float 1.5, 124 parity
    const uint16_t inputs[] = {1234, 0x5678, 0x0001, 0x0105};
    std::memcpy(map->tab_input_registers, inputs, sizeof inputs);
    map->tab_registers[10] = 0x3FC0;
    return map;
}

int serveTcp(const char* address) {
    modbus_t* ctx = modbus_new_tcp(address, 0);
    const int listener = modbus_tcp_listen(ctx, 1);
    if (listener < 0) return 1;
    sockaddr_in bound{};
    socklen_t size = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
    std::printf("ready %d\n", ntohs(bound.sin_port));
    std::fflush(stdout);
    modbus_mapping_t* map = registers();
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    int server = listener;
    for (;;) {
        if (modbus_tcp_accept(ctx, &server) < 0) return 1;
        for (;;) { // one client at a time, until it closes
            const int n = modbus_receive(ctx, query);
            if (n > 0)
                modbus_reply(ctx, query, n, map);
            else if (n < 0)
                break;
        }
        modbus_close(ctx);
    }
}

int serveRtu(const char* device, int unit) {
    modbus_t* ctx = modbus_new_rtu(device, 9600, 'N', 8, 2);
    modbus_set_slave(ctx, unit);
    if (modbus_connect(ctx) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    modbus_mapping_t* map = registers();
    uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
    for (;;) {
        const int n = modbus_receive(ctx, query);
        if (n > 0) modbus_reply(ctx, query, n, map);
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "tcp") == 0) return serveTcp(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "rtu") == 0) return serveRtu(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: libmodbus_server tcp ADDRESS | rtu DEVICE UNIT\n");
    return 2;
}
