/*
 * Reduces a drive's kind and its place inside or outside the computer to one connection, and gives
 * that connection its fixed word.
 */
#include "DriveKit/model/Connection.h"

namespace DriveKit {

Connection connectionOf(DriveKind kind, bool insideComputer)
{
    switch (kind) {
    case DriveKind::internalSSD: return Connection::internal;
    // Decided without looking at `insideComputer`, unlike the cases below, where being inside
    // wins: a USB-kind drive inside the computer counts as internal.
    case DriveKind::sdCard: return Connection::sdCard;
    case DriveKind::thunderbolt: return insideComputer ? Connection::internal : Connection::thunderbolt;
    case DriveKind::usb: return insideComputer ? Connection::internal : Connection::usb;
    case DriveKind::other: break;
    }
    return insideComputer ? Connection::internal : Connection::external;
}

std::string_view connectionWord(Connection connection)
{
    switch (connection) {
    case Connection::internal: return "Internal";
    case Connection::thunderbolt: return "Thunderbolt";
    case Connection::usb: return "USB";
    case Connection::sdCard: return "SD card";
    case Connection::external: return "External";
    }
    return "External";
}

} // namespace DriveKit
