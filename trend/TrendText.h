#pragma once

#include <string>

// Text from an archive (a session label, an event's payload text) made safe for one CSV cell:
// every ',' becomes ';' so the row keeps its columns, and every line feed or carriage return
// becomes a blank so the row is not split.
std::string CsvSafeText(std::string str);
