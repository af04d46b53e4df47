#include "core/json.hpp"

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <ostream>
#include <utility>
#include <vector>

#include "core/log.hpp"

namespace vortana {
namespace {

using nlohmann::ordered_json;

// Builds the Value as the parser reports tokens, so no intermediate tree is made.
class ValueBuilder {
  public:
    using number_integer_t = ordered_json::number_integer_t;
    using number_unsigned_t = ordered_json::number_unsigned_t;
    using number_float_t = ordered_json::number_float_t;
    using string_t = ordered_json::string_t;
    using binary_t = ordered_json::binary_t;

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(number_integer_t n) { return add(Value(n)); }
    bool number_unsigned(number_unsigned_t n) { return add(Value(n)); }  // past int64: float
    bool number_float(number_float_t x, const string_t&) { return add(Value(x)); }
    bool string(string_t& s) { return add(Value(std::move(s))); }
    bool binary(binary_t&) {
        error_ = "binary data is not JSON text";
        return false;
    }

    bool start_object(std::size_t) { return open(Dict()); }
    bool key(string_t& k) {
        frames_.back().key = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Array()); }
    bool end_array() { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag; keep line and column.
        std::string_view what = e.what();
        if (const auto cut = what.find("] "); !what.empty() && what[0] == '[' && cut != what.npos) {
            what.remove_prefix(cut + 2);
        }
        error_ = "invalid JSON: " + std::string(what);
        return false;
    }

    Value& root() { return root_; }
    const std::string& error() const { return error_; }

  private:
    struct Frame {
        Value container;
        std::string key;
    };

    bool add(Value v) {
        if (frames_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& top = frames_.back();
        if (Array* a = top.container.array_ptr()) {
            a->push_back(std::move(v));
        } else {
            top.container.dict_ptr()->insert_or_assign(std::move(top.key), std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        if (frames_.size() >= static_cast<std::size_t>(MAX_VALUE_DEPTH)) {
            error_ =
                "invalid JSON: nesting deeper than " + std::to_string(MAX_VALUE_DEPTH) + " levels";
            return false;
        }
        add(container);
        frames_.push_back(Frame{std::move(container), std::string()});
        return true;
    }

    bool close() {
        frames_.pop_back();
        return true;
    }

    Value root_;
    std::vector<Frame> frames_;
    std::string error_;
};

struct Writer {
    bool warned = false;

    ordered_json convert(const Value& v, int depth) {
        switch (v.type()) {
            case ValueType::null:
                return nullptr;
            case ValueType::boolean:
                return v.as_bool(false);
            case ValueType::integer:
                return v.as_int(0);
            case ValueType::real: {
                const double x = v.as_float(0.0);
                if (!std::isfinite(x)) return nullptr;
                return x;
            }
            case ValueType::string:
                return *v.string_ptr();
            case ValueType::array: {
                if (too_deep(depth)) return nullptr;
                ordered_json out = ordered_json::array();
                auto& items = out.get_ref<ordered_json::array_t&>();
                const Array& a = *v.array_ptr();
                items.reserve(a.size());
                for (const Value& item : a)
                    items.push_back(convert(item, depth + 1));
                return out;
            }
            case ValueType::dict: {
                if (too_deep(depth)) return nullptr;
                ordered_json out = ordered_json::object();
                auto& members = out.get_ref<ordered_json::object_t&>();
                const Dict& d = *v.dict_ptr();
                members.reserve(d.size());
                // Our keys are unique already: append without the map's linear duplicate check.
                for (const auto& [key, value] : d)
                    members.emplace_back(key, convert(value, depth + 1));
                return out;
            }
        }
        return nullptr;
    }

    bool too_deep(int depth) {
        if (depth <= MAX_VALUE_DEPTH) return false;
        if (!warned) {
            warned = true;
            log_warning("to_json: containers nested deeper than " +
                        std::to_string(MAX_VALUE_DEPTH) + " levels (a cycle?) written as null");
        }
        return true;
    }
};

}  // namespace

JsonResult parse_json(std::string_view text) {
    JsonResult result;
    try {
        ValueBuilder builder;
        const bool ok = ordered_json::sax_parse(text.begin(), text.end(), &builder);
        if (ok && builder.error().empty()) {
            result.value = std::move(builder.root());
        } else {
            result.error = builder.error().empty() ? "invalid JSON" : builder.error();
        }
    } catch (const std::exception& e) {
        result.value = Value();
        result.error = std::string("invalid JSON: ") + e.what();
    } catch (...) {
        result.value = Value();
        result.error = "invalid JSON";
    }
    return result;
}

std::string to_json(const Value& value, int indent) {
    try {
        Writer writer;
        return writer.convert(value, 1).dump(indent < 0 ? -1 : indent, ' ', false,
                                             ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        log_error(std::string("to_json failed: ") + e.what());
    } catch (...) {
        log_error("to_json failed");
    }
    return std::string();
}

std::ostream& operator<<(std::ostream& out, const Value& value) {
    return out << to_json(value);
}

}  // namespace vortana
