#pragma once
// The converter's side of the argument protocol: every argument after the program name is one
// Base64 item "<key> <value>", decoded here into numbered byte strings.

#include <map>
#include <string>

namespace ifc_convert {

// Decodes the standard Base64 alphabet. Decoding stops at the first "=" or at any byte outside
// the alphabet (white space included); a lone leftover character adds no byte. Never fails.
std::string base64_decode(const std::string& in);

class ImportArgs {
public:
    ImportArgs() = default;
    // Decodes the items of a command line; argv[0] is the program and is not an item. Items
    // whose key repeats replace the earlier value.
    ImportArgs(int argc, char** argv);

    virtual bool hasKey(int key) const;
    virtual void setString(int key, const std::string& value);
    // The value under the key, or the default when the key is absent.
    virtual std::string getString(int key, std::string def) const;

private:
    std::map<int, std::string> values_;
};

}  // namespace ifc_convert
