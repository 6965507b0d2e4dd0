#pragma once
// MS-NRBF, the .NET binary serialisation format: a reader that turns the records of a stream into a graph of
// objects (classes with named members, strings, arrays), and the low-level writing of records.
//
// The reader treats its input as untrusted: every length, count and reference is checked against the bytes
// that remain, nesting is bounded and the number of values kept is bounded by the input's size, so a bad stream
// is an error to the caller, never a crash or a huge allocation.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace rieles::nrbf {

enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

struct Null {};
struct ObjectRef {
    int32_t id;
};
// A member or element: null, a primitive (bool, signed, unsigned, floating point, or text for Char and
// Decimal) or a reference to an object of the graph.
using Value = std::variant<Null, bool, int64_t, uint64_t, double, std::string, ObjectRef>;

struct MemberType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // for Primitive and PrimitiveArray
    std::string className;                          // for SystemClass and Class
};

// A class's metadata, shared by every object of that class in a stream.
struct ClassInfo {
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;
};

struct Object {
    enum class Kind { Class, String, Array } kind = Kind::Class;
    std::string name;                       // the text of a string, or the kind of an array
    std::shared_ptr<const ClassInfo> info;  // for a class
    std::vector<Value> values;              // member values in member order, or array elements

    // The value of the named member, or nothing.
    const Value* Member(std::string_view memberName) const;
};

struct Graph {
    int32_t rootId = 0;
    std::unordered_map<int32_t, Object> objects;
    const Object* Find(int32_t id) const;
    const Object* Root() const { return Find(rootId); }
    // The object a value refers to, or null (also for a null value or a primitive).
    const Object* Deref(const Value& v) const;
};

// Reads a whole stream (header through MessageEnd). On failure returns nothing and sets *error.
std::optional<Graph> Read(std::string_view bytes, std::string* error);

// Appends records and their parts in the format's little-endian layout.
class Writer {
public:
    std::string& bytes() { return out_; }
    void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
    void Record(RecordType t) { Byte(static_cast<uint8_t>(t)); }
    void Int32(int32_t v);
    void Bool(bool b) { Byte(b ? 1 : 0); }
    // A length-prefixed (7-bit encoded length) UTF-8 string.
    void String(std::string_view s);
    void Header(int32_t rootId);
    void Library(int32_t libraryId, std::string_view name);
    void StringObject(int32_t id, std::string_view text);
    void Reference(int32_t id);
    // Runs of nulls in an array: ObjectNull for one, ObjectNullMultiple256 / ObjectNullMultiple for more.
    void Nulls(int32_t count);

private:
    std::string out_;
};

}  // namespace rieles::nrbf
