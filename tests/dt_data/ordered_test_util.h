// Ordered key arrays for tests, written and read as short texts.
//
// An array is a list of elements in array order, each "id" with "d<stamp>" when it is
// deleted and "i<stamp>" when it carries an inserted stamp: "0 10d7 10i7 20". Every
// element's payload starts with a tag, 'a' for the first element of the text, 'b' for
// the second and so on, so that a test can follow an element through the edits.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "dt_data.h"
#include "dt_data_ordered.h"

// Body-angle keys: an ordered record made from its template, 24-byte elements.
inline DT_DATA_HEADER_TYPE_STRUCT** ordered_keys_create()
{
    return dt_data_create_f(DT_DATA_KIND_KEY_BODY_ANGLES, 0, 0);
}

inline int32_t ordered_payload_size(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->element_size - int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
}

inline DT_ELEMENT_HEADER_TYPE_STRUCT ordered_header(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                    int32_t index)
{
    DT_ELEMENT_HEADER_TYPE_STRUCT header;
    std::memcpy(&header, dt_data_element_index_ptr_get_f(record, index), sizeof header);
    return header;
}

inline char ordered_tag(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    return dt_data_element_index_ptr_get_f(record, index)[sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT)];
}

// Appends elements to the record as the text says (no undo marks are made).
inline void ordered_append(DT_DATA_HEADER_TYPE_STRUCT** record, const std::string& text)
{
    std::istringstream words(text);
    std::string word;
    char tag = char('a' + dt_data_element_count_get_f(record));
    while (words >> word) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header = {};
        size_t at = 0;
        header.id = std::stoi(word, &at);
        while (at < word.size()) {
            char mark = word[at++];
            size_t used = 0;
            int32_t stamp = std::stoi(word.substr(at), &used);
            at += used;
            (mark == 'd' ? header.deleted_stamp : header.inserted_stamp) = stamp;
        }
        std::string element(size_t((*record)->element_size), '\0');
        std::memcpy(element.data(), &header, sizeof header);
        element[sizeof header] = tag++;
        dt_data_elements_insert_e(record, element.data(), -1, 1);
    }
}

inline DT_DATA_HEADER_TYPE_STRUCT** ordered_keys(const std::string& text)
{
    DT_DATA_HEADER_TYPE_STRUCT** record = ordered_keys_create();
    ordered_append(record, text);
    return record;
}

// The record's elements as a text of the same form.
inline std::string ordered_text(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string text;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header = ordered_header(record, i);
        if (!text.empty()) text += ' ';
        text += std::to_string(header.id);
        if (header.deleted_stamp) text += 'd' + std::to_string(header.deleted_stamp);
        if (header.inserted_stamp) text += 'i' + std::to_string(header.inserted_stamp);
    }
    return text;
}

// The tags of the live elements in array order ('_' for a fresh element).
inline std::string ordered_live_tags(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    std::string tags;
    for (int32_t i = 0; i < dt_data_element_count_get_f(record); ++i) {
        DT_ELEMENT_HEADER_TYPE_STRUCT header = ordered_header(record, i);
        if (header.deleted_stamp == 0 && header.id != -1) {
            char tag = ordered_tag(record, i);
            tags += tag ? tag : '_';  // a fresh element's payload is zero
        }
    }
    return tags;
}
