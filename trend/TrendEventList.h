#pragma once

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>

// The events in force of a trend channel, as every exporter keeps them: one entry per event
// code, oldest first; the record that begins a lasting event or a momentary one goes in, any
// other of its code ends it; each row shows them all, and the momentary ones and the duration
// are shown once. Works on the event records of every version (dwCode, byKind).

// The event whose text is its duration, shown once: "%s: %d seconds".
constexpr std::uint32_t kEventCodeDuration = 0x8160CC00;
// The manual event, whose value is the number of its name.
constexpr std::uint32_t kEventCodeManual = 0x81630B00;
constexpr std::uint8_t kEventKindBegins = 2;
constexpr std::uint8_t kEventKindMomentary = 3;

// ":AUD" when bit 0 of the flags is set, then ":VIS" when bit 1 is.
inline std::string EventFlagsText(std::uint8_t byFlags)
{
    std::string str;
    if ((byFlags & 0x01) != 0) {
        str += ":AUD";
    }
    if ((byFlags & 0x02) != 0) {
        str += ":VIS";
    }
    return str;
}

// Takes an event record up: the entry of its code ends, and a record that begins a lasting
// event or is momentary goes in at the tail. The entry added, or null.
template <class Event> Event* TakeUpEvent(std::list<Event>& list, const Event& ev)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&ev](const Event& e) { return e.dwCode == ev.dwCode; });
    if (it != list.end()) {
        list.erase(it);
    }
    if (ev.byKind != kEventKindBegins && ev.byKind != kEventKindMomentary) {
        return nullptr;
    }
    list.push_back(ev);
    return &list.back();
}

// Appends every event in force, oldest first, to a row: "text; " to the CSV row and
// "Evt=text; " to the ".out" row, fnText giving an entry's text. Then the momentary entries and
// the duration, shown once, leave the list: true when one did, and the next row shows less.
template <class Event, class TextOf>
bool AppendEventsInForce(std::list<Event>& list, TextOf fnText, std::string& strCsv,
                         std::string& strOut)
{
    bool bRemoved = false;
    for (auto it = list.begin(); it != list.end();) {
        const std::string& strText = fnText(*it);
        strCsv += strText;
        strCsv += "; ";
        strOut += "Evt=";
        strOut += strText;
        strOut += "; ";
        if (it->byKind == kEventKindMomentary || it->dwCode == kEventCodeDuration) {
            it = list.erase(it);
            bRemoved = true;
        } else {
            ++it;
        }
    }
    return bRemoved;
}
