#pragma once
// A plain name-and-value record; not a bus message (the download thread hands it to its
// completion callback, which turns it into one).

#include <string>

#include "src/core/Value.h"

class NotiData {
public:
    NotiData(std::string name, Orvex::Value param)
        : evName(std::move(name)), evParam(std::move(param)) {}
    std::string evName;
    Orvex::Value evParam;
};
