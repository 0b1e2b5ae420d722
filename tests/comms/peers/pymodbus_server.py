#!/usr/bin/python3
"""A pymodbus server holding the registers the peer tests read.

    pymodbus_server.py tcp ADDRESS UNITS   serves Modbus/TCP on a free port of ADDRESS
    pymodbus_server.py rtu DEVICE UNITS    serves Modbus-RTU on a serial device
    pymodbus_server.py rtu-tcp ADDRESS UNITS  serves RTU frames over TCP on a free port of
                                              ADDRESS (a gateway passing RTU through)

UNITS is one unit number or several separated by commas; each holds the same registers.
Prints "ready [PORT]" once it answers. Only those units answer; others stay silent.
"""
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer


def slave():
    # input 0 flow 1234, 1-2 usage 0x00015678 low half first, 3 units 0x0105,
    # 5 model code 0x0A00; holding 10-11 the float 1.5, 124 parity
    inputs = ModbusSequentialDataBlock(0, [1234, 0x5678, 0x0001, 0x0105, 0, 0x0A00] + [0] * 4)
    holding = ModbusSequentialDataBlock(0, [0] * 200)
    holding.setValues(10, [0x3FC0, 0x0000])
    return ModbusSlaveContext(ir=inputs, hr=holding, zero_mode=True)


def context(units):
    return ModbusServerContext(slaves={unit: slave() for unit in units}, single=False)


async def main(kind, where, units):
    if kind in ("tcp", "rtu-tcp"):
        framer = ModbusSocketFramer if kind == "tcp" else ModbusRtuFramer
        server = ModbusTcpServer(context(units), framer=framer, address=(where, 0),
                                 ignore_missing_slaves=True)
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        print("ready", server.server.sockets[0].getsockname()[1], flush=True)
        await task
    else:
        server = ModbusSerialServer(context(units), framer=ModbusRtuFramer, port=where,
                                    baudrate=9600, bytesize=8, parity="N", stopbits=2,
                                    ignore_missing_slaves=True)
        await server.start()
        print("ready", flush=True)
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], [int(u) for u in sys.argv[3].split(",")]))
