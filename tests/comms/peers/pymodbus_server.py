#!/usr/bin/python3
"""A pymodbus server holding the registers the peer tests read.

    pymodbus_server.py tcp ADDRESS UNIT   serves Modbus/TCP on a free port of ADDRESS
    pymodbus_server.py rtu DEVICE UNIT    serves Modbus-RTU on a serial device

Prints "ready [PORT]" once it answers. Only UNIT answers; other units stay silent.
"""
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer


def context(unit):
    # input 0 flow 1234, 1-2 usage 0x00015678 low half first, 3 units 0x0105;
    # holding 10-11 the float 1.5, 124 parity
    inputs = ModbusSequentialDataBlock(0, [1234, 0x5678, 0x0001, 0x0105] + [0] * 6)
    holding = ModbusSequentialDataBlock(0, [0] * 200)
    holding.setValues(10, [0x3FC0, 0x0000])
    slave = ModbusSlaveContext(ir=inputs, hr=holding, zero_mode=True)
    return ModbusServerContext(slaves={unit: slave}, single=False)


async def main(kind, where, unit):
    if kind == "tcp":
        server = ModbusTcpServer(context(unit), framer=ModbusSocketFramer, address=(where, 0),
                                 ignore_missing_slaves=True)
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        print("ready", server.server.sockets[0].getsockname()[1], flush=True)
        await task
    else:
        server = ModbusSerialServer(context(unit), framer=ModbusRtuFramer, port=where,
                                    baudrate=9600, bytesize=8, parity="N", stopbits=2,
                                    ignore_missing_slaves=True)
        await server.start()
        print("ready", flush=True)
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
