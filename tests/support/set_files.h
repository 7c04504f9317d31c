#pragma once
// Set files for tests, built in one place: a section is its header line and
// its key lines; a set's keys stand in the order the editor writes them.
#include <string>
#include <utility>

namespace arvento::test {

// The keys of one set; an empty date writes no date key.
struct SetKeys {
    SetKeys(std::string name, std::string source, std::string destination, std::string sub = "yes",
            std::string filter = "*.*", std::string date = "")
        : name(std::move(name))
        , source(std::move(source))
        , destination(std::move(destination))
        , sub(std::move(sub))
        , filter(std::move(filter))
        , date(std::move(date))
    {}
    std::string name;
    std::string source;
    std::string destination;
    std::string sub;
    std::string filter;
    std::string date;
};

inline std::string section(const std::string& id, const std::string& body)
{
    return "[" + id + "]\r\n" + body;
}

inline std::string setBody(const SetKeys& keys)
{
    return "setname=" + keys.name + "\r\nsource=" + keys.source + "\r\nsub=" + keys.sub + "\r\nfilter=" + keys.filter
           + "\r\ndestination=" + keys.destination + "\r\n" + (keys.date.empty() ? "" : "date=" + keys.date + "\r\n");
}

inline std::string setSection(const std::string& id, const SetKeys& keys)
{
    return section(id, setBody(keys));
}

} // namespace arvento::test
