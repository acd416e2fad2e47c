#include "trend/TrendText.h"

std::string CsvSafeText(std::string str)
{
    for (char& c : str) {
        if (c == ',') {
            c = ';';
        } else if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return str;
}
