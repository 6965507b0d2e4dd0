/*
 * Reads and writes object graphs in the .NET binary serialization format (NRBF). Reader walks the
 * records recursively and files each object under its id; values point to other objects by
 * ObjectRef, not by pointer, so cycles and forward references work. A broken rule throws Failure,
 * which Read turns into an empty result with a message. Writer appends single records to a buffer,
 * and its caller is responsible for ids and record order.
 */
#include "progress/Nrbf.h"

#include <fmt/format.h>

#include <cstring>

namespace rieles::nrbf {

// Name i belongs to value i. Strings and arrays have no class info and give null; with duplicate
// names the first one wins.
const Value* Object::Member(std::string_view memberName) const {
    if (!info) return nullptr;
    for (size_t i = 0; i < info->memberNames.size() && i < values.size(); ++i)
        if (info->memberNames[i] == memberName) return &values[i];
    return nullptr;
}

const Object* Graph::Find(int32_t id) const {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : &it->second;
}

// Null both for a value that is not a reference and for an id the graph doesn't hold.
const Object* Graph::Deref(const Value& v) const {
    const auto* ref = std::get_if<ObjectRef>(&v);
    return ref ? Find(ref->id) : nullptr;
}

namespace {

// Limits the recursion, so a deeply nested stream ends in a Failure instead of exhausting the call
// stack.
constexpr int kMaxDepth = 32;

struct Failure {
    std::string message;
};

// Good for a single ReadAll, which moves the graph out. It only views the bytes, so they must
// outlive it.
class Reader {
public:
    // A null run takes a few bytes but can claim billions of elements, so the total is tied to the
    // stream's size: 100 bytes may hold at most 864 values.
    explicit Reader(std::string_view bytes) : in_(bytes), budget_(64 + 8 * bytes.size()) {}

    Graph ReadAll() {
        if (Byte() != static_cast<uint8_t>(RecordType::SerializedStreamHeader)) Fail("the stream has no header");
        graph_.rootId = Int32();
        Int32();  // header id
        int32_t major = Int32(), minor = Int32();
        if (major != 1 || minor != 0) Fail(fmt::format("unsupported format version {}.{}", major, minor));
        for (;;) {
            uint8_t t = Byte();
            // Bytes after the end record are not looked at; a stream without one fails when Byte
            // runs out.
            if (t == static_cast<uint8_t>(RecordType::MessageEnd)) break;
            Value v = ReadRecordValue(t, 0, nullptr);
            if (!std::holds_alternative<ObjectRef>(v)) Fail("a top-level record is not an object");
        }
        // References can be checked only now, because a record may refer to an object that comes
        // later in the stream. In a returned graph, Deref therefore finds the target of each
        // reference held in an object's values.
        if (!graph_.Root()) Fail(fmt::format("the root object {} is missing", graph_.rootId));
        for (auto& [id, obj] : graph_.objects)
            for (const Value& v : obj.values)
                if (const auto* r = std::get_if<ObjectRef>(&v); r && !graph_.Find(r->id))
                    Fail(fmt::format("object {} refers to missing object {}", id, r->id));
        return std::move(graph_);
    }

private:
    std::string_view in_;
    size_t pos_ = 0;
    size_t budget_;  // values the graph may still hold
    Graph graph_;
    std::unordered_map<int32_t, std::shared_ptr<const ClassInfo>> metas_;

    [[noreturn]] void Fail(std::string message) { throw Failure{std::move(message)}; }
    size_t Remaining() const { return in_.size() - pos_; }
    void Need(size_t n) {
        // Compared with the bytes left rather than as pos_ + n, which could overflow for a huge n.
        if (n > Remaining()) Fail(fmt::format("the stream ends early at byte {}", pos_));
    }
    uint8_t Byte() {
        Need(1);
        return static_cast<uint8_t>(in_[pos_++]);
    }
    template <typename T>
    T Raw() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, in_.data() + pos_, sizeof(T));  // the format is little-endian, as are our targets
        pos_ += sizeof(T);
        return v;
    }
    int32_t Int32() { return Raw<int32_t>(); }
    // A count that must fit in the bytes left, `minBytes` per entry.
    size_t Count(size_t minBytes) {
        int32_t n = Int32();
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        // Ten entries of at least 2 bytes need 20 bytes left.
        if (n < 0 || static_cast<size_t>(n) * minBytes > Remaining())
            Fail(fmt::format("count {} at byte {} does not fit the stream", n, pos_ - 4));
        return static_cast<size_t>(n);
    }
    // Must be called before memory is reserved for the values, so that an oversized claim fails
    // first.
    void Spend(size_t values) {
        if (values > budget_) Fail("the stream holds more values than its size allows");
        budget_ -= values;
    }
    // The length comes in 7-bit groups, lowest first, with the high bit set while more follow:
    // bytes AC 02 give 44 + (2 << 7) = 300. Five bytes at most, as a sixth would shift past 32
    // bits.
    std::string String() {
        uint32_t len = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) Fail("a string length is malformed");
            uint8_t b = Byte();
            len |= static_cast<uint32_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) break;
        }
        Need(len);
        std::string s(in_.substr(pos_, len));
        pos_ += len;
        return s;
    }

    // Widens to a few stored types: signed integers to int64_t, unsigned to uint64_t, Single to
    // double. Code that looks up a member must ask for the wide type, so an Int32 is found as
    // int64_t. Decimal and Char become text; TimeSpan and DateTime stay raw 64-bit values.
    Value Primitive(PrimitiveType p) {
        switch (p) {
            case PrimitiveType::Boolean: return Byte() != 0;
            case PrimitiveType::Byte: return static_cast<uint64_t>(Byte());
            case PrimitiveType::SByte: return static_cast<int64_t>(Raw<int8_t>());
            case PrimitiveType::Char: {
                uint8_t lead = Byte();
                // The lead byte of the UTF-8 character gives its length: C3 is followed by one
                // more byte, E2 by two. The following bytes are not checked.
                size_t extra = lead < 0x80 ? 0 : lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : 1;
                Need(extra);
                std::string s(1, static_cast<char>(lead));
                s += in_.substr(pos_, extra);
                pos_ += extra;
                return s;
            }
            case PrimitiveType::Decimal: return String();
            case PrimitiveType::Double: return Raw<double>();
            case PrimitiveType::Single: return static_cast<double>(Raw<float>());
            case PrimitiveType::Int16: return static_cast<int64_t>(Raw<int16_t>());
            case PrimitiveType::Int32: return static_cast<int64_t>(Raw<int32_t>());
            case PrimitiveType::Int64:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: return Raw<int64_t>();
            case PrimitiveType::UInt16: return static_cast<uint64_t>(Raw<uint16_t>());
            case PrimitiveType::UInt32: return static_cast<uint64_t>(Raw<uint32_t>());
            case PrimitiveType::UInt64: return Raw<uint64_t>();
            default: Fail(fmt::format("unknown primitive type {}", static_cast<int>(p)));
        }
    }
    PrimitiveType PrimitiveTypeByte() {
        uint8_t b = Byte();
        // Leaves 1 to 16 without 4, which is 15 codes, as many as Primitive has cases for.
        if (b < 1 || b > 18 || b == 4 || b == 17 || b == 18) Fail(fmt::format("bad primitive type {}", b));
        return static_cast<PrimitiveType>(b);
    }

    // Objects are registered before their contents are read, so a nested record that reuses the id
    // of its own container is caught too.
    Object& NewObject(int32_t id, Object::Kind kind) {
        if (graph_.objects.count(id)) Fail(fmt::format("object id {} is used twice", id));
        Spend(1);
        Object& o = graph_.objects[id];
        o.kind = kind;
        return o;
    }

    // The stream holds all the type bytes first and the details afterwards, hence two passes. For
    // a primitive, a string and a class member that is three bytes, then a primitive code, nothing
    // for the string, and a name with a library id for the class.
    std::vector<MemberType> MemberTypes(size_t count, bool withLibrary) {
        std::vector<MemberType> types(count);
        Need(count);
        for (auto& t : types) {
            uint8_t b = Byte();
            if (b > 7) Fail(fmt::format("bad member type {}", b));
            t.type = static_cast<BinaryType>(b);
        }
        for (auto& t : types) {
            switch (t.type) {
                case BinaryType::Primitive:
                case BinaryType::PrimitiveArray: t.primitive = PrimitiveTypeByte(); break;
                case BinaryType::SystemClass: t.className = String(); break;
                case BinaryType::Class:
                    t.className = String();
                    Int32();  // library id; the library's name is not compared
                    break;
                default: break;
            }
        }
        // Only ClassWithMembersAndTypes ends with a library id; skipping this read would shift all
        // that follows by four bytes.
        if (withLibrary) Int32();
        return types;
    }

    // One member or element of the given type. `nullsLeft` (arrays only) receives the extra nulls of a
    // ObjectNullMultiple record.
    Value TypedValue(const MemberType& t, int depth, size_t* nullsLeft) {
        // A primitive's bytes follow directly, with no record type byte in front; the other types
        // start with a record.
        if (t.type == BinaryType::Primitive) return Primitive(t.primitive);
        return ReadRecordValue(Byte(), depth, nullsLeft);
    }

    void ReadValues(Object& o, const std::vector<MemberType>& types, int depth) {
        Spend(types.size());
        o.values.reserve(types.size());
        // No place for extra nulls is passed, so a null run among class members fails: each member
        // needs a record of its own.
        for (const auto& t : types) o.values.push_back(TypedValue(t, depth + 1, nullptr));
    }

    void ReadElements(Object& o, size_t length, const MemberType& t, int depth) {
        Spend(length);
        o.values.reserve(length);
        // One record can fill several places. With length 5, a string and then a run of 4 nulls:
        // the run pushes one null and reports 3 more, 3 places are left, and the insert completes
        // the array.
        while (o.values.size() < length) {
            size_t nulls = 0;
            o.values.push_back(TypedValue(t, depth + 1, &nulls));
            if (nulls > length - o.values.size()) Fail("a run of nulls passes the end of its array");
            o.values.insert(o.values.end(), nulls, Null{});
        }
    }

    Value ReadRecordValue(uint8_t t, int depth, size_t* nullsLeft) {
        if (depth > kMaxDepth) Fail("objects are nested too deeply");
        // A loop, so several library records in a row don't count as nesting.
        while (t == static_cast<uint8_t>(RecordType::BinaryLibrary)) {  // a library record precedes its object
            Int32();
            String();
            t = Byte();
        }
        switch (static_cast<RecordType>(t)) {
            case RecordType::ObjectNull: return Null{};
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // Only ReadElements can take more than one value per record.
                if (!nullsLeft) Fail("a run of nulls outside an array");
                size_t n = t == static_cast<uint8_t>(RecordType::ObjectNullMultiple256) ? Byte() : [&] {
                    int32_t c = Int32();
                    if (c < 1) Fail("a run of nulls has a bad count");
                    return static_cast<size_t>(c);
                }();
                // Catches a zero in the one-byte form, where n - 1 would wrap round to a huge
                // number. The count includes the null returned here, so the caller gets the rest.
                if (n < 1) Fail("a run of nulls has a bad count");
                *nullsLeft = n - 1;
                return Null{};
            }
            case RecordType::MemberReference: return ObjectRef{Int32()};
            // A primitive in a slot declared as object carries its own type code.
            case RecordType::MemberPrimitiveTyped: return Primitive(PrimitiveTypeByte());
            case RecordType::BinaryObjectString: {
                int32_t id = Int32();
                std::string text = String();
                // A string is an object whose text sits in name; its values stay empty.
                NewObject(id, Object::Kind::String).name = std::move(text);
                return ObjectRef{id};
            }
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes: {
                int32_t id = Int32();
                auto meta = std::make_shared<ClassInfo>();
                meta->name = String();
                // A member takes at least two bytes: one for the name's length and one for its
                // type.
                size_t count = Count(2);
                for (size_t i = 0; i < count; ++i) meta->memberNames.push_back(String());
                meta->memberTypes = MemberTypes(count, t == static_cast<uint8_t>(RecordType::ClassWithMembersAndTypes));
                // Stored before the members are read, because a nested object of the same class
                // may already refer to this layout through ClassWithId.
                metas_[id] = meta;
                return ClassObject(id, meta, depth);
            }
            case RecordType::ClassWithId: {
                int32_t id = Int32();
                // The id of the object that first carried the names and types. Objects read
                // through this case add no entry to metas_, so they can't serve as the source
                // themselves.
                int32_t metaId = Int32();
                auto it = metas_.find(metaId);
                if (it == metas_.end()) Fail(fmt::format("object {} refers to unknown class metadata {}", id, metaId));
                return ClassObject(id, it->second, depth);
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                int32_t id = Int32();
                int32_t length = Int32();
                // The length is not held against the bytes left, since a short null run can fill a
                // long array; Spend in ReadElements limits it instead.
                if (length < 0) Fail("an array has a negative length");
                const bool strings = t == static_cast<uint8_t>(RecordType::ArraySingleString);
                NewObject(id, Object::Kind::Array).name = strings ? "String[]" : "Object[]";
                MemberType elem;
                elem.type = strings ? BinaryType::String : BinaryType::Object;
                Object tmp;
                ReadElements(tmp, static_cast<size_t>(length), elem, depth);
                graph_.objects[id].values = std::move(tmp.values);
                return ObjectRef{id};
            }
            case RecordType::ArraySinglePrimitive: {
                int32_t id = Int32();
                // Null runs don't exist here and each primitive takes at least one byte, so the
                // length must fit in the remaining bytes.
                size_t length = Count(1);
                PrimitiveType p = PrimitiveTypeByte();
                NewObject(id, Object::Kind::Array).name = "Primitive[]";
                Spend(length);
                std::vector<Value> values;
                values.reserve(length);
                for (size_t i = 0; i < length; ++i) values.push_back(Primitive(p));
                graph_.objects[id].values = std::move(values);
                return ObjectRef{id};
            }
            // Arrays of several dimensions are flattened in stream order: 2 by 3 gives six values.
            // The rank and the lengths are not kept.
            case RecordType::BinaryArray: {
                int32_t id = Int32();
                uint8_t kind = Byte();
                if (kind > 5) Fail(fmt::format("bad array kind {}", kind));
                size_t rank = Count(4);
                if (rank < 1 || rank > 32) Fail("bad array rank");
                uint64_t total = 1;
                for (size_t i = 0; i < rank; ++i) {
                    int32_t len = Int32();
                    if (len < 0) Fail("an array has a negative length");
                    total *= static_cast<uint64_t>(len);
                    // Checked after each dimension, so the product stays small enough for the next
                    // multiplication.
                    if (total > budget_) Fail("an array is larger than the stream allows");
                }
                // The bounds are read only to get past them; positions in values start at 0
                // whatever they say.
                if (kind >= 3)
                    for (size_t i = 0; i < rank; ++i) Int32();  // lower bounds
                MemberType elem = MemberTypes(1, false)[0];
                NewObject(id, Object::Kind::Array).name = "Array";
                Object tmp;
                ReadElements(tmp, static_cast<size_t>(total), elem, depth);
                graph_.objects[id].values = std::move(tmp.values);
                return ObjectRef{id};
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers: Fail("class records without member types are not supported");
            default: Fail(fmt::format("unexpected record type {} at byte {}", static_cast<int>(t), pos_ - 1));
        }
    }

    // Objects of one class share a single ClassInfo, and the values follow the order of its member
    // types.
    Value ClassObject(int32_t id, std::shared_ptr<const ClassInfo> meta, int depth) {
        NewObject(id, Object::Kind::Class).info = meta;
        Object tmp;
        ReadValues(tmp, meta->memberTypes, depth);
        graph_.objects[id].values = std::move(tmp.values);  // the map may have grown: look the object up again
        return ObjectRef{id};
    }
};

}  // namespace

// The result owns copies of its texts, so the bytes may go away afterwards. Only Failure is
// caught; a failed allocation, for one, passes through to the caller.
std::optional<Graph> Read(std::string_view bytes, std::string* error) {
    try {
        return Reader(bytes).ReadAll();
    } catch (const Failure& f) {
        if (error) *error = f.message;
        return std::nullopt;
    }
}

void Writer::Int32(int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out_.append(b, 4);
}

// The reverse of Reader::String: 300 is written as AC 02. The do-while gives an empty string its
// one zero length byte.
void Writer::String(std::string_view s) {
    uint32_t len = static_cast<uint32_t>(s.size());
    do {
        uint8_t b = len & 0x7f;
        len >>= 7;
        Byte(len ? (b | 0x80) : b);
    } while (len);
    out_.append(s);
}

// Writes version 1.0, the only one ReadAll accepts. The root id must belong to an object written
// later, or reading fails.
void Writer::Header(int32_t rootId) {
    Record(RecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(-1);
    Int32(1);
    Int32(0);
}

void Writer::Library(int32_t libraryId, std::string_view name) {
    Record(RecordType::BinaryLibrary);
    Int32(libraryId);
    String(name);
}

// The id is not checked here; Reader refuses a stream that uses one twice.
void Writer::StringObject(int32_t id, std::string_view text) {
    Record(RecordType::BinaryObjectString);
    Int32(id);
    String(text);
}

void Writer::Reference(int32_t id) {
    Record(RecordType::MemberReference);
    Int32(id);
}

// Picks the shortest form: one null takes 1 byte, 2 to 255 take 2, more take 5. A count above 1 is
// readable only among array elements.
void Writer::Nulls(int32_t count) {
    if (count <= 0) return;
    if (count == 1) {
        Record(RecordType::ObjectNull);
    } else if (count < 256) {
        Record(RecordType::ObjectNullMultiple256);
        Byte(static_cast<uint8_t>(count));
    } else {
        Record(RecordType::ObjectNullMultiple);
        Int32(count);
    }
}

}  // namespace rieles::nrbf
