#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "records_test_util.h"

namespace {

std::vector<obc_object_class*> g_ended_objects;

void record_ended_object(obc_object_class* object)
{
    g_ended_objects.push_back(object);
}

bool dead(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dt_data_kind_get_f(record) == DT_DATA_KIND_DEAD;
}

TEST(MemoryOnlyField, RecordHeldInTheFieldGoesWithItsHolder)
{
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** cached = dt_data_create_f(DT_DATA_KIND_SKELETON, 0, 0);
    int32_t size = (*holder)->size;
    EXPECT_TRUE(dtm_data_memory_only_field_data_hndl_set_f(holder, cached));
    EXPECT_EQ(dtm_data_memory_only_field_data_hndl_get_f(holder), cached);
    EXPECT_EQ(dtm_data_memory_only_field_kind_get_f(holder), DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL);
    EXPECT_EQ(dtm_data_memory_only_field_hndl_get_f(holder), nullptr);  // another kind
    EXPECT_EQ((*holder)->size, size);
    DT_DATA_HEADER_TYPE_STRUCT** cached_child = dt_data_element_hndl_get_f(cached, 0);
    dt_data_dispose(holder);
    EXPECT_TRUE(dead(cached));
    EXPECT_TRUE(dead(cached_child));
}

// Each kind of content goes with its record: nothing stays allocated, and an object is
// ended by the class library.
TEST(MemoryOnlyField, EveryKindIsReleasedWithItsRecord)
{
    alignas(8) static char object[16];
    g_ended_objects.clear();
    dtm_object_dispose_hook = record_ended_object;
    struct Case {
        const char* what;
        std::function<unsigned char(DT_DATA_HEADER_TYPE_STRUCT**)> set;
        dt_memory_only_field_kind_type kind;
    };
    const Case cases[] = {
        {"long", [](auto** r) { return dtm_data_memory_only_field_long_set_f(r, 12345); },
         DT_MEMORY_ONLY_FIELD_KIND_LONG},
        {"record", [](auto** r) {
             return dtm_data_memory_only_field_data_hndl_set_f(r, dt_data_create_f(DT_DATA_KIND_DANCER, 0, 0));
         }, DT_MEMORY_ONLY_FIELD_KIND_DATA_HNDL},
        {"handle", [](auto** r) { return dtm_data_memory_only_field_hndl_set_f(r, mm_handle_create_f(700)); },
         DT_MEMORY_ONLY_FIELD_KIND_HNDL},
        {"pointer", [](auto** r) { return dtm_data_memory_only_field_ptr_set_f(r, mm_pointer_create(900)); },
         DT_MEMORY_ONLY_FIELD_KIND_PTR},
        {"object", [](auto** r) {
             return dtm_data_memory_only_field_obj_set_f(r, reinterpret_cast<obc_object_class*>(object));
         }, DT_MEMORY_ONLY_FIELD_KIND_OBJ},
    };
    for (const Case& c : cases) {
        int64_t live = live_bytes();
        DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
        ASSERT_TRUE(c.set(holder)) << c.what;
        EXPECT_EQ(dtm_data_memory_only_field_kind_get_f(holder), c.kind) << c.what;
        EXPECT_NE(dtm_data_memory_only_field_get_valid_f(holder, c.kind), 0) << c.what;
        dt_data_dispose(holder);
        EXPECT_EQ(live_bytes(), live) << c.what;
    }
    EXPECT_EQ(g_ended_objects, std::vector<obc_object_class*>{reinterpret_cast<obc_object_class*>(object)});
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(MemoryOnlyField, EverySetReleasesWhatWasHeld)
{
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** cached = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
    dtm_data_memory_only_field_data_hndl_set_f(holder, cached);
    EXPECT_TRUE(dtm_data_memory_only_field_long_set_f(holder, -7));
    EXPECT_TRUE(dead(cached));
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(holder), -7);
    EXPECT_EQ(dtm_data_memory_only_field_get_f(holder), -7);

    char** plain = mm_handle_create_f(1000);
    EXPECT_TRUE(dtm_data_memory_only_field_hndl_set_f(holder, plain));
    EXPECT_EQ(dtm_data_memory_only_field_hndl_get_f(holder), plain);
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(holder), 0);

    char* pointer = mm_pointer_create(3000);
    EXPECT_TRUE(dtm_data_memory_only_field_ptr_set_f(holder, pointer));
    EXPECT_TRUE(mm_handle_dead_f(plain));
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(holder), pointer);
    EXPECT_EQ(dtm_data_memory_only_field_get_valid_f(holder, DT_MEMORY_ONLY_FIELD_KIND_PTR),
              reinterpret_cast<intptr_t>(pointer));

    dtm_data_memory_only_field_dispose(holder);
    EXPECT_EQ(dtm_data_memory_only_field_kind_get_f(holder), DT_MEMORY_ONLY_FIELD_KIND_NULL);
    EXPECT_EQ((*holder)->memory_only_field, 0);
    dt_data_dispose(holder);
    EXPECT_EQ(live_bytes(), live);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST(MemoryOnlyField, PointerIsReleasedWithTheRecord)
{
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    dtm_data_memory_only_field_ptr_set_f(holder, mm_pointer_create_clear_f(500));
    dt_data_dispose(holder);
    EXPECT_EQ(live_bytes(), live);
}

TEST(MemoryOnlyField, ObjectsAreEndedByTheClassLibrary)
{
    alignas(8) static char objects[2][16];
    auto* first = reinterpret_cast<obc_object_class*>(objects[0]);
    auto* second = reinterpret_cast<obc_object_class*>(objects[1]);
    g_ended_objects.clear();
    dtm_object_dispose_hook = record_ended_object;
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** other = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    EXPECT_TRUE(dtm_data_memory_only_field_obj_set_f(holder, first));
    EXPECT_TRUE(dtm_data_memory_only_field_obj_set_f(other, second));
    EXPECT_EQ(dtm_data_memory_only_field_obj_get_f(holder), first);
    EXPECT_EQ(dtm_data_memory_only_field_obj_get_f(other), second);
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(holder), nullptr);
    dt_data_dispose(holder);
    EXPECT_EQ(g_ended_objects, std::vector<obc_object_class*>{first});
    EXPECT_EQ(dtm_data_memory_only_field_obj_get_f(other), second);
    dtm_data_memory_only_field_set_f(other, 0, DT_MEMORY_ONLY_FIELD_KIND_NULL);
    EXPECT_EQ(g_ended_objects, (std::vector<obc_object_class*>{first, second}));
    dt_data_dispose(other);

    // Without the class library the object is left alone and the release is logged.
    dtm_object_dispose_hook = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** orphan = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    dtm_data_memory_only_field_obj_set_f(orphan, first);
    dt_data_dispose(orphan);
    EXPECT_EQ(g_ended_objects.size(), 2u);
}

TEST(MemoryOnlyField, SettingWhatIsHeldKeepsIt)
{
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** cached = dt_data_create_f(DT_DATA_KIND_DANCE_INFO, 0, 0);
    dtm_data_memory_only_field_data_hndl_set_f(holder, cached);
    EXPECT_TRUE(dtm_data_memory_only_field_data_hndl_set_f(holder, cached));
    EXPECT_FALSE(dead(cached));
    EXPECT_EQ(dtm_data_memory_only_field_data_hndl_get_f(holder), cached);
    dt_data_dispose(holder);
    EXPECT_TRUE(dead(cached));
}

TEST(MemoryOnlyField, UnknownKindAndTheRecordItselfAreRefused)
{
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    dtm_data_memory_only_field_long_set_f(holder, 5);
    EXPECT_FALSE(dtm_data_memory_only_field_set_f(holder, 1, dt_memory_only_field_kind_type(6)));
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
    em_error_reset();
    EXPECT_FALSE(dtm_data_memory_only_field_data_hndl_set_f(holder, holder));
    EXPECT_EQ(em_error_stack[0].code, MM_ERROR_PARAMETER);
    EXPECT_EQ(dtm_data_memory_only_field_long_get_f(holder), 5);
    em_error_reset();
    dt_data_dispose(holder);
    EXPECT_TRUE(dead(holder));
}

TEST(MemoryOnlyField, CopiesStartEmpty)
{
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    char* pointer = mm_pointer_create(10);
    dtm_data_memory_only_field_ptr_set_f(holder, pointer);
    dt_data_memory_only_set(holder, 1);
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(holder);
    EXPECT_EQ(dtm_data_memory_only_field_kind_get_f(copy), DT_MEMORY_ONLY_FIELD_KIND_NULL);
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(copy), nullptr);
    EXPECT_EQ(dt_data_memory_only_get_f(copy), 0);
    dt_data_dispose(copy);
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(holder), pointer);
    dt_data_dispose(holder);
}

TEST(MemoryOnlyField, FieldCopiedByteForByteDoesNotReachTheOwnersAddress)
{
    DT_DATA_HEADER_TYPE_STRUCT** holder = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    char* pointer = mm_pointer_create(10);
    dtm_data_memory_only_field_ptr_set_f(holder, pointer);
    DT_DATA_HEADER_TYPE_STRUCT** raw = dt_data_hndl(mm_handle_duplicate_f(dt_data_mm_hndl(holder)));
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(raw), nullptr);
    dt_data_dispose(raw);  // releases nothing of the holder's
    EXPECT_EQ(dtm_data_memory_only_field_ptr_get_f(holder), pointer);
    dt_data_dispose(holder);
}

TEST(MemoryOnlyField, CopyingOverARecordReleasesItsField)
{
    int64_t live = live_bytes();
    DT_DATA_HEADER_TYPE_STRUCT** target = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    DT_DATA_HEADER_TYPE_STRUCT** source = dt_data_create_f(DT_DATA_KIND_DANCER_INFO, 0, 0);
    dtm_data_memory_only_field_ptr_set_f(target, mm_pointer_create(2000));
    EXPECT_FALSE(dt_data_copy_e(source, target));
    EXPECT_EQ(dtm_data_memory_only_field_kind_get_f(target), DT_MEMORY_ONLY_FIELD_KIND_NULL);
    dt_data_dispose(source);
    dt_data_dispose(target);
    EXPECT_EQ(live_bytes(), live);
}

} // namespace
