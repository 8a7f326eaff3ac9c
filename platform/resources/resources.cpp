#include "pl_resources.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace pl {

namespace {

using json = nlohmann::json;

constexpr uint32_t code_of(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

bool text_of(const json& value, res_text& out, std::string& error)
{
    if (value.is_string()) {
        out.text = value.get<std::string>();
    } else if (value.is_object() && value.contains("text") && value["text"].is_string()) {
        out.text = value["text"].get<std::string>();
        if (value.contains("args")) {
            if (!value["args"].is_array()) {
                error = "\"args\" must be a list";
                return false;
            }
            std::vector<std::string> args;
            for (const auto& arg : value["args"]) {
                if (!arg.is_string()) {
                    error = "\"args\" must list kinds as texts";
                    return false;
                }
                args.push_back(arg.get<std::string>());
            }
            out.args = std::move(args);
        }
    } else {
        error = "a text must be a string or an object with \"text\"";
        return false;
    }
    if (out.text.size() > 255) {
        error = "a text is longer than 255 bytes";
        return false;
    }
    return true;
}

void append_pascal(std::vector<char>& data, const std::string& text)
{
    data.push_back(char(uint8_t(text.size())));
    data.insert(data.end(), text.begin(), text.end());
}

// 'STR ': a length-prefixed text.
bool convert_string(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("text")) {
        error = "a 'STR ' resource needs \"text\"";
        return false;
    }
    res_text text;
    if (!text_of(item, text, error)) return false;
    append_pascal(entry.data, text.text);
    entry.texts.push_back(std::move(text));
    return true;
}

// 'STR#': a 16-bit count (machine order) and that many length-prefixed texts.
bool convert_string_list(const json& item, res_entry& entry, std::string& error)
{
    if (!item.contains("entries") || !item["entries"].is_array()) {
        error = "a 'STR#' resource needs a list \"entries\"";
        return false;
    }
    const json& entries = item["entries"];
    if (entries.size() > 32767) {
        error = "too many entries";
        return false;
    }
    int16_t count = int16_t(entries.size());
    entry.data.resize(sizeof count);
    std::memcpy(entry.data.data(), &count, sizeof count);
    for (const auto& value : entries) {
        res_text text;
        if (!text_of(value, text, error)) return false;
        append_pascal(entry.data, text.text);
        entry.texts.push_back(std::move(text));
    }
    return true;
}

struct type_converter {
    const char* type;
    bool (*convert)(const json& item, res_entry& entry, std::string& error);
};

const type_converter kConverters[] = {
    {"STR ", convert_string},
    {"STR#", convert_string_list},
};

uint64_t key_of(uint32_t type, int16_t id)
{
    return (uint64_t(type) << 16) | uint16_t(id);
}

struct open_file {
    int16_t reference;
    std::string path;
    std::vector<res_entry> entries;
    std::unordered_map<uint64_t, size_t> index;  // (type, id) to entry
};

std::vector<open_file> g_files;  // in the order they were opened
int16_t g_current = -1;
int16_t g_next_reference = 2;

int find_file(int16_t reference)
{
    for (size_t i = 0; i < g_files.size(); ++i)
        if (g_files[i].reference == reference) return int(i);
    return -1;
}

} // namespace

bool res_parse(const std::string& json_text, std::vector<res_entry>& entries, std::string& error)
{
    json document = json::parse(json_text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = "not a JSON object";
        return false;
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        const std::string& key = it.key();
        if (!key.empty() && key[0] == '_') continue;  // comments
        const type_converter* converter = nullptr;
        for (const auto& candidate : kConverters)
            if (key == candidate.type) converter = &candidate;
        if (!converter) {
            error = "unknown resource type '" + key + "'";
            return false;
        }
        if (!it.value().is_array()) {
            error = "resources of type '" + key + "' must be a list";
            return false;
        }
        for (const auto& item : it.value()) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer()) {
                error = "a resource of type '" + key + "' has no integer \"id\"";
                return false;
            }
            long long id = item["id"].get<long long>();
            if (id < -32768 || id > 32767) {
                error = "id " + std::to_string(id) + " is outside 16 bits";
                return false;
            }
            res_entry entry;
            entry.type = code_of(converter->type);
            entry.id = int16_t(id);
            if (item.contains("name") && item["name"].is_string()) entry.name = item["name"];
            std::string item_error;
            if (!converter->convert(item, entry, item_error)) {
                error = "'" + key + "' " + std::to_string(id) + ": " + item_error;
                return false;
            }
            for (const auto& existing : entries) {
                if (existing.type == entry.type && existing.id == entry.id) {
                    error = "'" + key + "' " + std::to_string(id) + " is defined twice";
                    return false;
                }
            }
            entries.push_back(std::move(entry));
        }
    }
    return true;
}

int16_t res_file_open(const std::string& path, int16_t* error_code, std::string* message)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error_code) *error_code = RES_FILE_NOT_FOUND;
        if (message) *message = "cannot open " + path;
        return -1;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    open_file file;
    std::string error;
    if (!res_parse(buffer.str(), file.entries, error)) {
        if (error_code) *error_code = RES_MAP_READ_ERROR;
        if (message) *message = path + ": " + error;
        return -1;
    }
    for (size_t i = 0; i < file.entries.size(); ++i)
        file.index.emplace(key_of(file.entries[i].type, file.entries[i].id), i);
    file.reference = g_next_reference++;
    file.path = path;
    g_files.push_back(std::move(file));
    g_current = g_files.back().reference;
    if (error_code) *error_code = RES_OK;
    return g_current;
}

void res_file_close(int16_t reference)
{
    int index = find_file(reference);
    if (index < 0) return;
    g_files.erase(g_files.begin() + index);
    if (g_current == reference) g_current = index > 0 ? g_files[size_t(index) - 1].reference : -1;
    if (g_current == -1 && !g_files.empty()) g_current = g_files.back().reference;
}

int16_t res_current_get()
{
    return g_current;
}

void res_current_set(int16_t reference)
{
    if (find_file(reference) >= 0) g_current = reference;
}

const res_entry* res_find(uint32_t type, int16_t id)
{
    for (int index = find_file(g_current); index >= 0; --index) {
        const open_file& file = g_files[size_t(index)];
        auto found = file.index.find(key_of(type, id));
        if (found != file.index.end()) return &file.entries[found->second];
    }
    return nullptr;
}

void res_reset()
{
    g_files.clear();
    g_current = -1;
}

} // namespace pl
