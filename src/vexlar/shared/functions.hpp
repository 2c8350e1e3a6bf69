// functions.hpp: Python-level methods and constructors as constexpr records, and the one
// argument matcher that serves them all.
//
// A method is one line in its module: `vx::method<body>("name", vx::arg<VexlarRect>("other"))`.
// The template only adapts the body's C++ signature to `Body` and fills a `MethodDef`; the
// runtime (functions.cpp) turns the record into a function object, matches arguments, checks
// typed parameters and adds the traceback entry. `__init__` is described by the same records
// (`vx::init<body>(params...)`) and served by `Constructor`, which yields both tp_init and the
// exact type's vectorcall. Module-level functions are records too (`vx::function<body>`), whose
// bodies take C values converted from their arguments.
#pragma once

#include <Python.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

#include "vexlar/shared/bodies.hpp"
#include "vexlar/shared/conversions.hpp"
#include "vexlar/shared/layouts.hpp"
#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/tracebacks.hpp"

namespace vx {

//------------------------------------------------------------------------------------------
// Parameters
//------------------------------------------------------------------------------------------

inline constexpr PyTypeObject* tuple_type = &PyTuple_Type;
inline constexpr PyTypeObject* list_type = &PyList_Type;

// A parameter: its name, optionally the type it is declared with (read through a pointer,
// because types of other modules are known only once imported), and optionally a default.
// A typed parameter accepts an instance of the type or a subtype, exactly the type for tuple
// and list; None passes the check only where the body handles None itself (`or_none()`).
struct Param {
    const char* name;
    PyTypeObject* const* type = nullptr;
    bool exact = false;
    bool none_ok = false;
    bool has_default = false;
    bool float_default = false;   // the default is `fallback_float`, a Python float
    long long fallback = 0;       // the default: an int
    double fallback_float = 0.0;

    constexpr Param operator=(std::integral auto value) const {
        Param p = *this;
        p.has_default = true;
        p.fallback = value;
        return p;
    }
    constexpr Param operator=(std::floating_point auto value) const {
        Param p = *this;
        p.has_default = p.float_default = true;
        p.fallback_float = value;
        return p;
    }
    constexpr Param or_none() const {
        Param p = *this;
        p.none_ok = true;
        return p;
    }
};

// An untyped parameter, or one declared with a layout of vexlar.h, exactly `tuple`
// (PyTupleObject) or exactly `list` (PyListObject).
inline constexpr Param arg(const char* name) { return {name}; }
template <class T>
constexpr Param arg(const char* name) {
    if constexpr (std::is_same_v<T, PyTupleObject>) return {name, &tuple_type, true};
    else if constexpr (std::is_same_v<T, PyListObject>) return {name, &list_type, true};
    else return {name, &Bound<T>::type};
}

inline constexpr int kMaxParams = 8;

//------------------------------------------------------------------------------------------
// Method records
//------------------------------------------------------------------------------------------

// The body of a method: `self` is the checked receiver (nullptr for static methods), `args` the
// matched parameters in declaration order (`nargs` of them for positional-only callables).
// Returns a new reference, or nullptr with an exception.
using Body = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs) noexcept;

enum class Call : uint8_t {
    Keywords,     // parameters by position or by name
    One,          // exactly one positional argument, no keywords (operator methods)
    Positional,   // any number of positional arguments, no keywords; the body checks the count
};

// A name together with the place that declares it (for __code__ and traceback lines).
struct Declared {
    const char* name;
    const char* file;
    int line;
    Declared(const char* n, std::source_location loc = std::source_location::current()) noexcept
        : name(n), file(loc.file_name()), line(static_cast<int>(loc.line())) {}
};

struct MethodDef {
    const char* name;
    Body body;
    Call call = Call::Keywords;
    bool is_static = false;
    uint8_t nparams = 0;
    uint8_t nrequired = 0;
    bool typed = false;               // some parameter has a declared type
    Param params[kMaxParams] = {};
    const char* doc = nullptr;
    const char* result = nullptr;    // return annotation, as text
    const char* file = nullptr;      // where the method is declared
    int line = 0;
    // For the Python-level method of an overridable slot: puts the slot into the type's C
    // method table when the type is readied; for a module-level function, tells its body the
    // record it was declared with. 0, or -1 with an exception.
    int (*install)(void* table, const MethodDef& def) noexcept = nullptr;
    // A module-level function's precondition, checked once its arguments are converted and
    // before the body runs: 0, or -1 with an exception (raised naming `func`).
    int (*guard)(const char* func) noexcept = nullptr;

    constexpr MethodDef returns(const char* annotation) const {
        MethodDef d = *this;
        d.result = annotation;
        return d;
    }
    constexpr MethodDef guarded_by(int (*check)(const char* func) noexcept) const {
        MethodDef d = *this;
        d.guard = check;
        return d;
    }
};

namespace detail {
// Object results pass as they are; a constructor body's int (0 or -1) becomes None or failure.
template <class R> inline PyObject* cast_result(R r) noexcept {
    if constexpr (std::is_pointer_v<R>) return reinterpret_cast<PyObject*>(r);
    else {
        static_assert(std::is_same_v<R, int>, "a body returns an object pointer, or 0/-1 for a constructor");
        return r < 0 ? nullptr : Py_None;
    }
}

// Adapts a typed body `R f(Self* self, A... args)` (static: `R f(A... args)`) to Body.
template <auto F, bool Static>
PyObject* adapt(PyObject* self, PyObject* const* args, Py_ssize_t) noexcept {
    using T = fn_traits<decltype(F)>;
    if constexpr (Static) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return cast_result(F(cast_arg<typename T::template arg<I>>(args[I])...));
        }(std::make_index_sequence<T::arity>{});
    } else {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return cast_result(F(cast_arg<typename T::template arg<0>>(self),
                                 cast_arg<typename T::template arg<I + 1>>(args[I])...));
        }(std::make_index_sequence<T::arity - 1>{});
    }
}
// Adapts a positional-only body `R f(Self* self, PyObject* const* args, Py_ssize_t nargs)`.
template <auto F>
PyObject* adapt_positional(PyObject* self, PyObject* const* args, Py_ssize_t nargs) noexcept {
    using T = fn_traits<decltype(F)>;
    return cast_result(F(cast_arg<typename T::template arg<0>>(self), args, nargs));
}

template <class... P>
constexpr MethodDef make_def(const Declared& d, Body body, Call call, bool is_static, P... params) {
    static_assert(sizeof...(P) <= kMaxParams, "a method has at most kMaxParams parameters");
    MethodDef m{d.name, body, call, is_static, static_cast<uint8_t>(sizeof...(P)), 0, false, {params...}};
    m.file = d.file;
    m.line = d.line;
    while (m.nrequired < m.nparams && !m.params[m.nrequired].has_default) ++m.nrequired;
    for (int i = 0; i < m.nparams; ++i) m.typed = m.typed || m.params[i].type;
    return m;
}
}  // namespace detail

// An ordinary method: body `R* f(Self* self, params...)`.
template <auto F, class... P>
MethodDef method(Declared d, P... params) noexcept {
    static_assert(detail::fn_traits<decltype(F)>::arity == sizeof...(P) + 1,
                  "the body takes the receiver and one argument per declared parameter");
    return detail::make_def(d, &detail::adapt<F, false>, Call::Keywords, false, params...);
}
// A static constructor (wrapped in staticmethod): body `R* f(params...)`.
template <auto F, class... P>
MethodDef static_method(Declared d, P... params) noexcept {
    static_assert(detail::fn_traits<decltype(F)>::arity == sizeof...(P),
                  "a static body takes one argument per declared parameter");
    return detail::make_def(d, &detail::adapt<F, true>, Call::Keywords, true, params...);
}
// An operator method with the single-argument convention: body `PyObject* f(Self*, PyObject*)`.
template <auto F>
MethodDef operator_method(Declared d) noexcept {
    return detail::make_def(d, &detail::adapt<F, false>, Call::One, false, arg("other"));
}
// One array of method records from several (a type's shared methods and its own).
template <std::size_t... K>
std::array<MethodDef, (K + ...)> join(const std::array<MethodDef, K>&... parts) noexcept {
    std::array<MethodDef, (K + ...)> all;
    std::size_t i = 0;
    ((std::copy(parts.begin(), parts.end(), all.begin() + i), i += K), ...);
    return all;
}

//------------------------------------------------------------------------------------------
// Module-level functions
//------------------------------------------------------------------------------------------

// The parsers of vexlar.parser.parser, for modules that convert "-like" arguments with them
// (ModuleInfo::parsers): fetched at initialisation from its `__pyx_capi__` with vexlar.h's
// helpers, as any native consumer fetches them (types.cpp).
struct Parsers {
    VexlarParseVector2Like vector2 = nullptr;
    VexlarParseColorLike color = nullptr;
    VexlarParseRectLike rect = nullptr;
};
inline Parsers parsers;   // the module's own (hidden symbols)

// The argument of a function as the C value its body's parameter of type T takes: true, or false
// with the conversion's exception (which the caller then names by function and parameter).
template <class T> struct Convert;
template <> struct Convert<PyObject*> {
    static bool from(PyObject* o, PyObject*& out) noexcept { return out = o, true; }
};
template <class T> requires std::is_arithmetic_v<T>
struct Convert<T> {   // double, float (rounded once from the double), int (32 bits)
    static bool from(PyObject* o, T& out) noexcept { return from_python(o, out); }
};
template <class Obj> requires requires { typename Layout<Obj>::Table; }
struct Convert<Obj*> {   // an instance of the layout's type or of a subtype
    static bool from(PyObject* o, Obj*& out) noexcept {
        if (PyObject_TypeCheck(o, Bound<Obj>::type)) [[likely]]
            return out = as<Obj>(o), true;
        raise::must_be(Layout<Obj>::name, o);
        return false;
    }
};
// The UTF-8 of a str, which lives as long as the str. C reads it up to the first NUL, so a str
// holding one is refused rather than cut short.
template <> struct Convert<const char*> {
    static bool from(PyObject* o, const char*& out) noexcept {
        if (!PyUnicode_Check(o)) [[unlikely]]
            return raise::must_be("str", o), false;
        Py_ssize_t size = 0;
        if (!(out = PyUnicode_AsUTF8AndSize(o, &size))) return false;
        if (std::strlen(out) != static_cast<std::size_t>(size)) [[unlikely]]
            return raise::value_error("embedded null character"), false;
        return true;
    }
};
// A file-system path: str, bytes or os.PathLike, as the interpreter's own file functions take it.
struct FsPath {
    Ref name;      // os.fspath() of the argument (str or bytes), for messages
    Ref encoded;   // the file-system encoding of it, for the C library
    const char* c_str() const noexcept { return PyBytes_AS_STRING(encoded.get()); }
};
template <> struct Convert<FsPath> {
    static bool from(PyObject* o, FsPath& out) noexcept {
        PyObject* encoded = nullptr;
        out.name = Ref::steal(PyOS_FSPath(o));
        if (!out.name || !PyUnicode_FSConverter(out.name.get(), &encoded)) return false;
        out.encoded = Ref::steal(encoded);
        return true;
    }
};
// The records through the parsers: a failed parse returns the zero record with its exception
// pending, so any other record is a success without asking for the exception.
template <class R>
inline bool parsed(const R& r) noexcept {
    static constexpr R zero{};
    return std::memcmp(&r, &zero, sizeof r) != 0 || !PyErr_Occurred();
}
template <> struct Convert<Vector2> {
    static bool from(PyObject* o, Vector2& out) noexcept { return parsed(out = parsers.vector2(o)); }
};
template <> struct Convert<Color> {
    static bool from(PyObject* o, Color& out) noexcept { return parsed(out = parsers.color(o)); }
};
template <> struct Convert<Rectangle> {
    static bool from(PyObject* o, Rectangle& out) noexcept { return parsed(out = parsers.rect(o)); }
};

namespace detail {
// A function body `R f(A... args)` behind the Body convention: each argument converted, a
// failing one named by function and parameter, the guard checked, the result made an object
// (void gives None, C numbers and bool their Python values, object pointers pass as they are).
template <auto F>
struct FunctionBody {
    using T = fn_traits<decltype(F)>;
    static inline const MethodDef* def = nullptr;

    template <std::size_t I, class V>
    static bool convert(PyObject* o, V& out) noexcept {
        if (Convert<V>::from(o, out)) [[likely]]
            return true;
        raise::in_argument(def->name, def->params[I].name);
        return false;
    }

    static PyObject* call(PyObject*, PyObject* const* args, Py_ssize_t) noexcept {
        return [&]<std::size_t... I>(std::index_sequence<I...>) -> PyObject* {
            std::tuple<std::remove_cvref_t<typename T::template arg<I>>...> values;
            if (!(convert<I>(args[I], std::get<I>(values)) && ...)) [[unlikely]]
                return nullptr;
            if (def->guard && def->guard(def->name) < 0) [[unlikely]]
                return nullptr;
            using R = typename T::result;
            if constexpr (std::is_void_v<R>) {
                F(std::get<I>(values)...);
                return Py_NewRef(Py_None);
            } else if constexpr (std::is_pointer_v<R>) {
                return reinterpret_cast<PyObject*>(F(std::get<I>(values)...));
            } else {
                return to_python(F(std::get<I>(values)...));
            }
        }(std::make_index_sequence<T::arity>{});
    }

    static int install(void*, const MethodDef& d) noexcept {
        def = &d;
        return 0;
    }
};
}  // namespace detail

// A function of the module: body `R f(A... args)`, one declared parameter per argument.
//
//     vx::function<rectangle>("rectangle", vx::arg("rect"), vx::arg("color")).guarded_by(open_window)
template <auto F, class... P>
MethodDef function(Declared d, P... params) noexcept {
    using B = detail::FunctionBody<F>;
    static_assert(detail::fn_traits<decltype(F)>::arity == sizeof...(P), "one declared parameter per argument of the body");
    MethodDef m = detail::make_def(d, &B::call, Call::Keywords, true, params...);
    m.install = &B::install;
    return m;
}

//------------------------------------------------------------------------------------------
// Argument matching
//------------------------------------------------------------------------------------------

// A method record made ready for matching: parameter names interned, default values made.
struct Signature {
    const MethodDef* def = nullptr;
    PyObject* names[kMaxParams] = {};
    PyObject* defaults[kMaxParams] = {};   // by parameter position; set for the optional ones

    int prepare(const MethodDef& d) noexcept;   // -1 with an exception
    void release() noexcept;
};

// Matches a call against the record: the values in parameter order with defaults filled in and
// typed parameters checked (positional-only callables: the arguments as given), or nullptr with
// the exception. `scratch` has room for kMaxParams references; the values are borrowed.
PyObject* const* match(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                       PyObject** scratch) noexcept;
// The same for an argument tuple and keyword dict (a type's generic call reaching tp_init).
PyObject* const* match(const Signature& sig, PyObject* args, PyObject* kwds, PyObject** scratch) noexcept;

//------------------------------------------------------------------------------------------
// Constructors
//------------------------------------------------------------------------------------------

// A type's `__init__`, described by the same parameter records as every method:
//
//     vx::Constructor<VexlarColor, Color_init> Color_constructor{vx::arg("r"), ..., vx::arg("a") = 255};
//     vx::Constructor<VexlarRect, Rect_init> Rect_constructor;   // positional only, counted by the body
//
// The body is `int init(Self* self, params...)`, or `int init(Self* self, PyObject* const* args,
// Py_ssize_t nargs)` for a constructor that takes positional arguments only; 0 or -1. Calling
// exactly the type takes its vectorcall: arguments matched first, then the object allocated and
// filled, without an argument tuple. Subclasses always go through their own `__new__` and
// `__init__` (the interpreter's generic call), which reach tp_init.
PyObject* the_empty_tuple() noexcept;   // the module's, borrowed

class ConstructorBase {
public:
    static int prepare_all() noexcept;   // at module initialisation; -1 with an exception

protected:
    explicit ConstructorBase(const MethodDef& def) noexcept;
    int init(PyObject* self, PyObject* args, PyObject* kwds, const char* type_name) const noexcept;
    PyObject* const* match_call(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                                PyObject** scratch) const noexcept {
        return match(sig_, args, nargs, kwnames, scratch);
    }
    // A subclass called: through tp_new and tp_init with an argument tuple. New reference.
    [[gnu::cold]] static PyObject* call_generic(PyObject* type, PyObject* const* args, size_t nargsf,
                                                PyObject* kwnames) noexcept;

    MethodDef def_;

private:
    Signature sig_;
    ConstructorBase* next_;
};

template <class Obj, auto Body>
class Constructor : public ConstructorBase {
    using B = detail::fn_traits<decltype(Body)>;
    static constexpr bool positional = [] {
        if constexpr (B::arity == 3) return std::is_same_v<typename B::template arg<1>, PyObject* const*>;
        else return false;
    }();

    static MethodDef record(auto... params) noexcept {
        static_assert(positional || B::arity == sizeof...(params) + 1,
                      "the body takes the object and one argument per declared parameter");
        if constexpr (positional)
            return detail::make_def(Declared("__init__"), &detail::adapt_positional<Body>, Call::Positional, false);
        else
            return detail::make_def(Declared("__init__"), &detail::adapt<Body, false>, Call::Keywords, false, params...);
    }

    static int run(Obj* self, PyObject* const* values, Py_ssize_t nargs) noexcept {
        if constexpr (positional) {
            return Body(self, values, nargs);
        } else {
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return Body(self, values[I]...);
            }(std::make_index_sequence<B::arity - 1>{});
        }
    }

public:
    explicit Constructor(auto... params) noexcept : ConstructorBase(record(params...)) {}

    int init(PyObject* self, PyObject* args, PyObject* kwds) const noexcept {
        return ConstructorBase::init(self, args, kwds, Layout<Obj>::name);
    }

    PyObject* construct(PyObject* type, PyObject* const* args, size_t nargsf, PyObject* kwnames) const noexcept {
        PyTypeObject* own = Bound<Obj>::type;
        if (type != py(own)) [[unlikely]]
            return call_generic(type, args, nargsf, kwnames);
        const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
        PyObject* scratch[kMaxParams];
        PyObject* const* values = args;
        if (!positional || kwnames) values = match_call(args, nargs, kwnames, scratch);
        if (!values) [[unlikely]]
            return fail({Layout<Obj>::name, "__init__"});
        // The exact type is never abstract: a plain allocation unless its own tp_new does more.
        PyObject* self;
        if constexpr (requires(Obj* o) { o->vtab; }) {
            if (own->tp_new == &tp_new<Obj>) [[likely]]
                self = py(alloc<Obj>());
            else
                self = own->tp_new(own, the_empty_tuple(), nullptr);
        } else {
            self = own->tp_new(own, the_empty_tuple(), nullptr);
        }
        if (!self) [[unlikely]]
            return nullptr;
        if (run(as<Obj>(self), values, nargs) < 0) [[unlikely]] {
            Py_DECREF(self);
            return fail({Layout<Obj>::name, "__init__"});
        }
        return self;
    }
};

// The type slots of a Constructor object C: `.tp_init = vx::tp_init<C>, .tp_vectorcall = vx::tp_vectorcall<C>`.
template <auto& C>
int tp_init(PyObject* self, PyObject* args, PyObject* kwds) noexcept { return C.init(self, args, kwds); }
template <auto& C>
PyObject* tp_vectorcall(PyObject* type, PyObject* const* args, size_t nargsf, PyObject* kwnames) noexcept {
    return C.construct(type, args, nargsf, kwnames);
}

//------------------------------------------------------------------------------------------
// Function objects
//------------------------------------------------------------------------------------------

// Makes the function objects of `methods` and places them in `type`'s dictionary, in order
// (static methods wrapped in staticmethod); overridable methods install their slots in `table`.
int place_methods(PyTypeObject* type, void* table, std::span<const MethodDef> methods) noexcept;
// Makes the function objects of module-level `functions` and binds them in the module, in order.
int place_functions(PyObject* module, std::span<const MethodDef> functions) noexcept;

// Whether `func` is (or a bound method wraps) the function object made from the record whose
// body is `body`: an override lookup that finds the type's own method runs the built-in body.
bool is_own_method(PyObject* func, Body body) noexcept;

}  // namespace vx
