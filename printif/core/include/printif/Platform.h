#pragma once
// The few operating-system calls of KXPrintIF, one implementation file per platform.

#include <cstdint>

namespace kx {

// Blocks the calling thread (Sleep on Windows).
void SleepMilliseconds(uint32_t milliseconds);

// INADDR_NONE.
inline constexpr uint32_t kNoIpv4Address = 0xFFFFFFFF;

// inet_addr: the IPv4 address of dotted text in network byte order, kNoIpv4Address when invalid
// (and for "255.255.255.255").
uint32_t Ipv4AddressFromText(const char* text);

// htons.
uint16_t HostToNetwork16(uint16_t value);

// Discards what is pending on a USB printer handle (PurgeComm with PURGE_TXCLEAR |
// PURGE_RXCLEAR on Windows); quietly does nothing where the handle has no such queue.
void PurgePrinterPort(int32_t handle);

}  // namespace kx
