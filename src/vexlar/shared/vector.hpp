// vector.hpp: the rules Vector2, Vector3 and Vector4 share, written once.
//
// A vector module describes its type with a traits struct and takes its slots, methods,
// properties and protocols from vx::Vector<Traits>; its own file then only declares what is
// particular to it (its constructors in the table, extra methods, swizzles) and its tables.
//
//     struct Traits {
//         using Obj = VexlarVector3;            // object layout (vexlar.h)
//         using Scalar = float;                 // stored component type
//         static constexpr char from_vector[] = "from_vector3", from_components[] = "from_xyz",
//                               cfrom_vector[] = "cfrom_vector3";
//     };
//
// Precision: vector-vector arithmetic, length and dot work in the stored precision; scalar
// operands, distances and the normalisation scale work in double and round once on store.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "vexlar/shared/framework.hpp"

namespace vx {

template <class Tr>
struct Vector {
    using Obj = typename Tr::Obj;
    using Table = TableOf<Obj>;
    using T = typename Tr::Scalar;
    using Record = decltype(Obj::data);
    static constexpr int N = sizeof(Record) / sizeof(T);
    static constexpr const char* name = Layout<Obj>::name;
    using A = std::array<T, N>;
    static_assert(sizeof(Record) == sizeof(A), "a vector record is N packed components");

    //--------------------------------------------------------------------------------------
    // Components and arithmetic on plain arrays
    //--------------------------------------------------------------------------------------

    // Component by component: a whole-record copy moves the numbers through integer registers
    // and the stack, and reading one back from the middle of a wider store stalls the load.
    static A load(const Obj* o) noexcept {
        const T* c = reinterpret_cast<const T*>(&o->data);
        A a;
        for (int i = 0; i < N; ++i) a[i] = c[i];
        return a;
    }
    static void store(Obj* o, const A& a) noexcept {
        T* c = reinterpret_cast<T*>(&o->data);
        for (int i = 0; i < N; ++i) c[i] = a[i];
    }
    static T narrow(double d) noexcept { return static_cast<T>(d); }

    template <class F>
    static A map(const A& a, F f) noexcept {
        A r;
        for (int i = 0; i < N; ++i) r[i] = f(a[i]);
        return r;
    }
    template <class F>
    static A zip(const A& a, const A& b, F f) noexcept {
        A r;
        for (int i = 0; i < N; ++i) r[i] = f(a[i], b[i]);
        return r;
    }

    // Sign changes act on the sign bit itself, so -0.0 survives the fast-math build.
    using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
    static constexpr Bits kSign = Bits(1) << (sizeof(T) * 8 - 1);
    static T flip_sign(T c) noexcept { return std::bit_cast<T>(std::bit_cast<Bits>(c) ^ kSign); }
    static T clear_sign(T c) noexcept { return std::bit_cast<T>(std::bit_cast<Bits>(c) & ~kSign); }

    // Halves away from zero (roundf's rule); for singles through the largest single below one
    // half, which gives roundf's result for every finite value.
    static T round_half_away(T c) noexcept {
        if constexpr (sizeof(T) == 4) return std::trunc(c + std::copysign(0.49999997f, c));
        else return std::round(c);
    }

    static A add(const A& a, const A& b) noexcept { return zip(a, b, [](T x, T y) { return x + y; }); }
    static A sub(const A& a, const A& b) noexcept { return zip(a, b, [](T x, T y) { return x - y; }); }
    static A mul(const A& a, const A& b) noexcept { return zip(a, b, [](T x, T y) { return x * y; }); }
    static A div(const A& a, const A& b) noexcept { return zip(a, b, [](T x, T y) { return x / y; }); }
    static A floordiv(const A& a, const A& b) noexcept {
        return zip(a, b, [](T x, T y) { return std::floor(x / y); });
    }
    // With a Python scalar: in double, one reciprocal shared by the components for divisions.
    static A scale(const A& a, double s) noexcept { return map(a, [s](T c) { return narrow(c * s); }); }
    static A divide(const A& a, double s) noexcept { return scale(a, 1.0 / s); }
    static A floor_divide(const A& a, double s) noexcept {
        const double r = 1.0 / s;
        return map(a, [r](T c) { return narrow(std::floor(c * r)); });
    }
    static A neg(const A& a) noexcept { return map(a, flip_sign); }
    static A abs(const A& a) noexcept { return map(a, clear_sign); }
    static A round(const A& a) noexcept { return map(a, round_half_away); }

    static T dot(const A& a, const A& b) noexcept {
        T s = 0;
        for (int i = 0; i < N; ++i) s += a[i] * b[i];
        return s;
    }
    static T length(const A& a) noexcept { return std::sqrt(dot(a, a)); }
    static A normalized(const A& a) noexcept {
        const T s = dot(a, a);
        if (s == T(0)) return A{};
        const double r = 1.0 / static_cast<double>(std::sqrt(s));
        return scale(a, r);
    }
    // Differences in the stored precision, squares and sum in double.
    static double distance_squared(const A& a, const A& b) noexcept {
        double s = 0.0;
        for (int i = 0; i < N; ++i) {
            const double d = static_cast<T>(a[i] - b[i]);
            s += d * d;
        }
        return s;
    }

    // Whether a component truncates to a 32-bit int (not for infinities, NaN or beyond).
    static bool fits_int32(T c) noexcept {
        if (!is_finite(c)) return false;
        const double d = c;   // truncation toward zero keeps (-2**31 - 1, 2**31) in range
        return d > -2147483649.0 && d < 2147483648.0;
    }


    //--------------------------------------------------------------------------------------
    // Creation
    //--------------------------------------------------------------------------------------

    static bool is_vec(PyObject* o) noexcept { return PyObject_TypeCheck(o, Bound<Obj>::type); }
    // Component i in place; nullptr beyond the last.
    static T* component(Obj* self, Py_ssize_t i) noexcept {
        return i >= 0 && i < N ? reinterpret_cast<T*>(&self->data) + i : nullptr;
    }
    static Obj* as_vec(PyObject* o) noexcept { return vx::as<Obj>(o); }

    // A new vector through the type's allocator, without __init__; nullptr with MemoryError.
    // Given a function instead of the numbers, the result is computed once the object is
    // allocated: the operands are read then, rather than kept across the allocator's call.
    template <class C>
    static Obj* make(const C& numbers) noexcept {
        Obj* o = alloc<Obj>();
        if (o) [[likely]] {
            if constexpr (std::is_invocable_r_v<A, C>) store(o, numbers());
            else store(o, numbers);
        }
        return o;
    }
    template <class C>
    static Obj* make_traced(const C& numbers, const char* member) noexcept {
        Obj* o = make(numbers);
        return o ? o : fail({name, member});
    }
    static Obj* from_doubles(const std::array<double, N>& d) noexcept {
        A a;
        for (int i = 0; i < N; ++i) a[i] = narrow(d[i]);
        return make_traced(a, "new");
    }

    // The static constructor slots from N C numbers (`new`, `cfrom_ints`, `cfrom_floats` and
    // `cfrom_xy`/`cfrom_xyz`/`cfrom_xyzw`): each number widened to double, then rounded once.
    template <class C, class Seq> struct Components;
    template <class C, std::size_t... I> struct Components<C, std::index_sequence<I...>> {
        static Obj* slot(decltype((void)I, C{})... values) noexcept {
            return from_doubles({static_cast<double>(values)...});
        }
    };
    template <class C>
    static constexpr auto from_components = &Components<C, std::make_index_sequence<N>>::slot;

    // The first N items of an exact tuple or list (`from_tuple`, `cfrom_list`, ...).
    static void refuse_short(const Shape& shape, Py_ssize_t found) noexcept {
        PyErr_Format(PyExc_ValueError, "%s() needs at least %d items (%zd given)", shape.text, N, found);
    }
    static Obj* from_items(PyObject* seq, const char* func) noexcept {
        double d[N];
        if (read_numbers(seq, Shape{N, 0, refuse_short, func}, d) < 0) return nullptr;
        A a;
        for (int i = 0; i < N; ++i) a[i] = narrow(d[i]);
        return make(a);
    }

    //--------------------------------------------------------------------------------------
    // C method table slots that are not overridable
    //--------------------------------------------------------------------------------------

    static Obj* cfrom_list(PyObject* list) noexcept {
        Obj* v = from_items(list, "cfrom_list");
        return v ? v : fail({name, "cfrom_list"});
    }
    static Obj* cfrom_tuple(PyObject* tuple) noexcept {
        Obj* v = from_items(tuple, "cfrom_tuple");
        return v ? v : fail({name, "cfrom_tuple"});
    }
    static Obj* cfrom_vector(Obj* other) noexcept { return make_traced(load(other), Tr::cfrom_vector); }

    static Obj* _add(Obj* self, Obj* other) noexcept {
        return make_traced([=] noexcept { return add(load(self), load(other)); }, "_add");
    }
    static Obj* _sub(Obj* self, Obj* other) noexcept {
        return make_traced([=] noexcept { return sub(load(self), load(other)); }, "_sub");
    }
    static void _iadd(Obj* self, Obj* other) noexcept { store(self, add(load(self), load(other))); }
    static void _isub(Obj* self, Obj* other) noexcept { store(self, sub(load(self), load(other))); }
    static void _imul(Obj* self, Obj* other) noexcept { store(self, mul(load(self), load(other))); }
    static void _sadd(Obj* self, Obj* new_vec, Obj* old_vec) noexcept { store(self, add(load(new_vec), load(old_vec))); }

    static PyObject* float_tuple(const A& a) noexcept {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return tuple_of(static_cast<double>(a[I])...);
        }(std::make_index_sequence<N>{});
    }
    static PyObject* c_get_tuple(Obj* self) noexcept {
        PyObject* t = float_tuple(load(self));
        return t ? t : fail({name, "c_get_tuple"});
    }

    // The slots every vector table has under the same name; a module sets those named after
    // its type (`cfrom_vector3`, `cfrom_xyz`) and any slot of its own on the returned table.
    // The overridable slots come from the method list (`methods()`).
    static constexpr Table shared_table() noexcept {
        Table t{};
        t.new_ = from_components<double>;
        t.cfrom_ints = from_components<int>;
        t.cfrom_floats = from_components<float>;
        t.cfrom_list = cfrom_list;
        t.cfrom_tuple = cfrom_tuple;
        t._add = _add;
        t._sub = _sub;
        t._iadd = _iadd;
        t._isub = _isub;
        t._imul = _imul;
        t._sadd = _sadd;
        t.c_get_tuple = c_get_tuple;
        return t;
    }

    //--------------------------------------------------------------------------------------
    // Bodies of the overridable slots
    //--------------------------------------------------------------------------------------

    static PyObject* get_tuple(Obj* self) noexcept { return float_tuple(load(self)); }
    static PyObject* int_tuple(const A& a) noexcept {
        for (T c : a)
            if (!fits_int32(c)) [[unlikely]] {
                PyErr_Format(PyExc_OverflowError, "%s component does not fit a 32-bit int", name);
                return nullptr;
            }
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            return tuple_of(static_cast<int>(a[I])...);
        }(std::make_index_sequence<N>{});
    }
    static PyObject* get_int_tuple(Obj* self) noexcept { return int_tuple(load(self)); }
    static PyObject* get_rounded_tuple(Obj* self) noexcept { return int_tuple(round(load(self))); }

    // to_ bodies change the vector and return it; get_ bodies return a changed copy.
    template <A (*Op)(const A&) noexcept>
    static Obj* in_place(Obj* self) noexcept {
        store(self, Op(load(self)));
        Py_INCREF(self);
        return self;
    }
    template <A (*Op)(const A&) noexcept>
    static Obj* copied(Obj* self) noexcept { return make([=] noexcept { return Op(load(self)); }); }
    static A same(const A& a) noexcept { return a; }

    static double distance_between(Obj* self, Obj* other) noexcept {
        return std::sqrt(distance_squared(load(self), load(other)));
    }
    static double distance_squared_between(Obj* self, Obj* other) noexcept {
        return distance_squared(load(self), load(other));
    }
    static double dot_of(Obj* self, Obj* other) noexcept { return dot(load(self), load(other)); }

    //--------------------------------------------------------------------------------------
    // Construction
    //--------------------------------------------------------------------------------------

    static inline Name marker{"clamp_magnitude_ip"};   // marks a foreign vector of the same size
    static constexpr const char* component_names[4] = {"x", "y", "z", "w"};

    // Stores `value` (converted) as component i, by itself: a whole-record reload after each
    // single store would miss store forwarding. -1 with the exception.
    static int store_component(Obj* self, int i, double value) noexcept {
        *component(self, i) = narrow(value);
        return 0;
    }
    static int store_component(Obj* self, int i, PyObject* value) noexcept {
        const double d = to_double(value);
        return failed(d) ? -1 : store_component(self, i, d);
    }

    static int store_attributes(Obj* self, PyObject* a) noexcept {
        for (int i = 0; i < N; ++i) {
            Ref value = Ref::steal(PyObject_GetAttr(a, vx::component_names[i].get()));
            if (!value || store_component(self, i, value.get()) < 0) return -1;
        }
        return 0;
    }

    static void refuse_length(const Shape& shape, Py_ssize_t found) noexcept {
        PyErr_Format(PyExc_TypeError, "%s() takes a sequence of length %d, but got %zd", shape.text, N, found);
    }

    // __init__ by the number of positional arguments; components are written one at a time.
    static int init(Obj* self, PyObject* const* args, Py_ssize_t n) noexcept {
        if (n == 0) {
            store(self, A{});
            return 0;
        }
        if (n == N) {
            for (int i = 0; i < N; ++i)
                if (store_component(self, i, args[i]) < 0) return -1;
            return 0;
        }
        if (n != 1) {
            PyErr_Format(PyExc_TypeError, "%s() takes 0, 1, or %d arguments, but %zd were given", name, N, n);
            return -1;
        }
        PyObject* a = args[0];
        if (is_vec(a)) {
            store(self, load(as_vec(a)));
            return 0;
        }
        const int marked = PyObject_HasAttrWithError(a, marker.get());
        if (marked < 0) return -1;
        if (marked) return store_attributes(self, a);
        if (PyList_Check(a) || PyTuple_Check(a))
            return read_numbers(a, Shape{N, N, refuse_length, name}, [self](Py_ssize_t i, double d) noexcept {
                       return store_component(self, int(i), d);
                   }) < 0 ? -1 : 0;
        Ref type_name = Ref::steal(PyType_GetName(Py_TYPE(a)));
        if (type_name) PyErr_Format(PyExc_TypeError, "%s() invalid constructor argument: %U", name, type_name.get());
        return -1;
    }

    static inline Constructor<Obj, init> constructor{};

    //--------------------------------------------------------------------------------------
    // Python-level method bodies
    //--------------------------------------------------------------------------------------

    static Obj* from_vector(Obj* other) noexcept { return cfrom_vector(other); }
    static Obj* from_tuple(PyObject* other) noexcept { return from_items(other, "from_tuple"); }
    static Obj* from_list(PyObject* other) noexcept { return from_items(other, "from_list"); }

    // from_ints / from_floats take N arguments, all converted (in order) before the vector is made.
    template <class C, class Seq> struct FromN;
    template <class C, std::size_t... I> struct FromN<C, std::index_sequence<I...>> {
        static Obj* make_from(decltype((void)I, (PyObject*)nullptr)... values) noexcept {
            PyObject* v[] = {values...};
            A a;
            for (int i = 0; i < N; ++i) {
                C c;
                if (!from_python(v[i], c)) return nullptr;
                a[i] = narrow(static_cast<double>(c));
            }
            return make(a);
        }
    };
    static constexpr auto from_ints = &FromN<int, std::make_index_sequence<N>>::make_from;
    static constexpr auto from_floats = &FromN<double, std::make_index_sequence<N>>::make_from;

    static Obj* copy_method(Obj* self) noexcept { return slot_of<&Table::copy, copied<same>>(self, 1); }
    static Obj* deepcopy(Obj* self, PyObject*) noexcept { return make(load(self)); }

    // The operators: only a vector on the left drives them; + and - insist on a vector.
    static PyObject* add_method(Obj* self, PyObject* other) noexcept {
        if (!is_vec(other)) {
            raise::arg_type("other", Bound<Obj>::type->tp_name, other);
            return nullptr;
        }
        return py(_add(self, as_vec(other)));
    }
    static PyObject* sub_method(Obj* self, PyObject* other) noexcept {
        if (!is_vec(other)) {
            raise::arg_type("other", Bound<Obj>::type->tp_name, other);
            return nullptr;
        }
        return py(_sub(self, as_vec(other)));
    }

    // *, / and //: a vector, a scalar (int or float, subclasses included), or NotImplemented.
    template <A (*VectorOp)(const A&, const A&) noexcept, A (*ScalarOp)(const A&, double) noexcept>
    static PyObject* scale_method(Obj* self, PyObject* other, const char* member) noexcept {
        if (is_vec(other))
            return py(make_traced([=] noexcept { return VectorOp(load(self), load(as_vec(other))); }, member));
        if (!PyFloat_Check(other) && !PyLong_Check(other)) Py_RETURN_NOTIMPLEMENTED;
        const double s = to_double(other);
        if (failed(s)) return nullptr;
        return py(make_traced([=] noexcept { return ScalarOp(load(self), s); }, member));
    }
    static PyObject* mul_method(Obj* self, PyObject* other) noexcept {
        return scale_method<mul, scale>(self, other, "__mul__");
    }
    static PyObject* truediv_method(Obj* self, PyObject* other) noexcept {
        return scale_method<div, divide>(self, other, "__truediv__");
    }
    static PyObject* floordiv_method(Obj* self, PyObject* other) noexcept {
        return scale_method<floordiv, floor_divide>(self, other, "__floordiv__");
    }

    // The Python-level methods every vector type has, in their dictionary order: the static
    // constructors, copying, the operators, and the overridable methods, whose slots they
    // install in the table.
    static std::array<MethodDef, 29> methods() noexcept {
        const Param other = arg<Obj>("other");
        auto components = [](auto make) noexcept {
            return [&]<std::size_t... I>(std::index_sequence<I...>) {
                return make(arg(component_names[I])...);
            }(std::make_index_sequence<N>{});
        };
        return {
            static_method<from_vector>(Tr::from_vector, other),
            static_method<from_tuple>("from_tuple", arg<PyTupleObject>("other")),
            static_method<from_list>("from_list", arg<PyListObject>("other")),
            components([](auto... p) noexcept { return static_method<from_ints>("from_ints", p...); }),
            components([](auto... p) noexcept { return static_method<from_floats>("from_floats", p...); }),
            components([](auto... p) noexcept { return static_method<from_floats>(Tr::from_components, p...); }),
            overridable<&Table::copy, copied<same>>("copy"),
            method<copy_method>("__copy__"),
            method<deepcopy>("__deepcopy__", arg("memo")),
            operator_method<add_method>("__add__"),
            operator_method<sub_method>("__sub__"),
            operator_method<mul_method>("__mul__"),
            operator_method<truediv_method>("__truediv__"),
            operator_method<floordiv_method>("__floordiv__"),
            overridable<&Table::sadd, _sadd>("sadd", arg<Obj>("new_vec"), arg<Obj>("old_vec")),
            overridable<&Table::get_tuple, get_tuple>("get_tuple"),
            overridable<&Table::get_int_tuple, get_int_tuple>("get_int_tuple"),
            overridable<&Table::get_rounded_tuple, get_rounded_tuple>("get_rounded_tuple"),
            overridable<&Table::to_round, in_place<round>>("to_round"),
            overridable<&Table::get_round, copied<round>>("get_round"),
            overridable<&Table::to_abs, in_place<abs>>("to_abs"),
            overridable<&Table::get_abs, copied<abs>>("get_abs"),
            overridable<&Table::to_neg, in_place<neg>>("to_neg"),
            overridable<&Table::get_neg, copied<neg>>("get_neg"),
            overridable<&Table::to_normalized, in_place<normalized>>("to_normalized"),
            overridable<&Table::get_normalized, copied<normalized>>("get_normalized"),
            overridable<&Table::distance_to, distance_between>("distance_to", other),
            overridable<&Table::distance_squared_to, distance_squared_between>("distance_squared_to", other),
            overridable<&Table::dot, dot_of>("dot", other),
        };
    }

    //--------------------------------------------------------------------------------------
    // Protocol slots of the type
    //--------------------------------------------------------------------------------------

    template <PyObject* (*Method)(Obj*, PyObject*) noexcept>
    static PyObject* binary(PyObject* a, PyObject* b, const char* member) noexcept {
        if (!is_vec(a)) Py_RETURN_NOTIMPLEMENTED;
        PyObject* r = Method(as_vec(a), b);
        return r ? r : fail({name, member});
    }
    static PyObject* nb_add(PyObject* a, PyObject* b) noexcept { return binary<add_method>(a, b, "__add__"); }
    static PyObject* nb_subtract(PyObject* a, PyObject* b) noexcept { return binary<sub_method>(a, b, "__sub__"); }
    static PyObject* nb_multiply(PyObject* a, PyObject* b) noexcept { return binary<mul_method>(a, b, "__mul__"); }
    static PyObject* nb_true_divide(PyObject* a, PyObject* b) noexcept {
        return binary<truediv_method>(a, b, "__truediv__");
    }
    static PyObject* nb_floor_divide(PyObject* a, PyObject* b) noexcept {
        return binary<floordiv_method>(a, b, "__floordiv__");
    }

    // In-place operators take only a vector; anything else fails without an out-of-place retry.
    template <void (*Op)(Obj*, Obj*) noexcept>
    static PyObject* inplace(PyObject* a, PyObject* b, const char* member) noexcept {
        if (!is_vec(b)) {
            raise::arg_type("other", Bound<Obj>::type->tp_name, b);
            return fail({name, member});
        }
        Op(as_vec(a), as_vec(b));
        return Py_NewRef(a);
    }
    static PyObject* nb_inplace_add(PyObject* a, PyObject* b) noexcept { return inplace<_iadd>(a, b, "__iadd__"); }
    static PyObject* nb_inplace_subtract(PyObject* a, PyObject* b) noexcept { return inplace<_isub>(a, b, "__isub__"); }
    static PyObject* nb_inplace_multiply(PyObject* a, PyObject* b) noexcept { return inplace<_imul>(a, b, "__imul__"); }
    static PyObject* nb_negative(PyObject* a) noexcept {
        return py(make_traced([=] noexcept { return neg(load(as_vec(a))); }, "__neg__"));
    }

    // Items: the components, in order (component() is declared with the creation helpers).
    static constexpr char out_of_range[] = "Vector index out of range";
    using ItemProtocol = Items<Obj, N, component, out_of_range>;

    // == and != compare with vectors only (anything else is unequal); no ordering.
    static bool same_components(PyObject* a, PyObject* b) noexcept {
        const A u = load(as_vec(a)), v = load(as_vec(b));
        bool equal = true;
        for (int i = 0; i < N; ++i) equal &= u[i] == v[i];
        return equal;
    }
    // Two vectors of exactly the type, the common case, are compared without a call; subclasses
    // and other objects take the type tests.
    [[gnu::noinline]] static PyObject* richcompare_other(PyObject* a, PyObject* b, int op) noexcept {
        const bool equal = is_vec(a) && is_vec(b) && same_components(a, b);
        return to_python(equal == (op == Py_EQ));
    }
    static PyObject* richcompare(PyObject* a, PyObject* b, int op) noexcept {
        if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
        PyTypeObject* type = Bound<Obj>::type;
        if (Py_IS_TYPE(a, type) && Py_IS_TYPE(b, type)) [[likely]]
            return to_python(same_components(a, b) == (op == Py_EQ));
        return richcompare_other(a, b, op);
    }

    // hash of the tuple of components as floats, without building it: the interpreter's tuple hash.
    static Py_hash_t hash(PyObject* self) noexcept {
        constexpr Py_uhash_t prime1 = 11400714785074694791ULL, prime2 = 14029467366897019727ULL,
                             prime5 = 2870177450012600261ULL;
        Py_uhash_t acc = prime5;
        for (T c : load(as_vec(self))) {
            const Py_uhash_t lane = static_cast<Py_uhash_t>(_Py_HashDouble(self, c));
            acc += lane * prime2;
            acc = (acc << 31) | (acc >> 33);
            acc *= prime1;
        }
        acc += N ^ (prime5 ^ 3527539UL);
        return acc == static_cast<Py_uhash_t>(-1) ? 1546275796 : static_cast<Py_hash_t>(acc);
    }

    // "Vector3(1.0, 2.0, 3.0)": each component as Python's repr of the widened float.
    static PyObject* repr(PyObject* self) noexcept {
        const A a = load(as_vec(self));
        PyUnicodeWriter* w = PyUnicodeWriter_Create(16 * N);
        if (!w) return fail({name, "__repr__"});
        bool ok = PyUnicodeWriter_WriteUTF8(w, name, -1) == 0 && PyUnicodeWriter_WriteChar(w, '(') == 0;
        for (int i = 0; ok && i < N; ++i) {
            char* text = PyOS_double_to_string(a[i], 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
            ok = text && (i == 0 || PyUnicodeWriter_WriteUTF8(w, ", ", 2) == 0) &&
                 PyUnicodeWriter_WriteUTF8(w, text, -1) == 0;
            PyMem_Free(text);
        }
        if (!ok || PyUnicodeWriter_WriteChar(w, ')') < 0) {
            PyUnicodeWriter_Discard(w);
            return fail({name, "__repr__"});
        }
        PyObject* r = PyUnicodeWriter_Finish(w);
        return r ? r : fail({name, "__repr__"});
    }

    //--------------------------------------------------------------------------------------
    // Properties
    //--------------------------------------------------------------------------------------

    template <int I>
    static T get_component(Obj* self) noexcept { return load(self)[I]; }
    template <int I>
    static int set_component(Obj* self, PyObject* value) noexcept { return store_component(self, I, value); }
    template <int I>
    static constexpr PyGetSetDef component(const char* name) {
        return property<get_component<I>, set_component<I>>(name);
    }

    // A new vector of the named components, copied bit for bit.
    template <int... I>
    static Obj* get_swizzle(Obj* self) noexcept {
        static_assert(sizeof...(I) == N, "a swizzle names every component of the result");
        const A a = load(self);
        return make(A{a[I]...});
    }
    template <int... I>
    static constexpr PyGetSetDef swizzle(const char* name) { return property<get_swizzle<I...>>(name); }

    static T get_length(Obj* self) noexcept { return length(load(self)); }
    static constexpr PyGetSetDef length_property() { return property<get_length>("length"); }

    //--------------------------------------------------------------------------------------
    // Protocol tables and the type object
    //--------------------------------------------------------------------------------------

    static inline PyNumberMethods as_number = {
        .nb_add = nb_add,
        .nb_subtract = nb_subtract,
        .nb_multiply = nb_multiply,
        .nb_negative = nb_negative,
        .nb_inplace_add = nb_inplace_add,
        .nb_inplace_subtract = nb_inplace_subtract,
        .nb_inplace_multiply = nb_inplace_multiply,
        .nb_floor_divide = nb_floor_divide,
        .nb_true_divide = nb_true_divide,
    };

    // The type object of a vector type: `flags` adds Py_TPFLAGS_BASETYPE for a subclassable one.
    static PyTypeObject type_object(const char* tp_name, PyGetSetDef* getset, unsigned long flags) noexcept {
        return {
            .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
            .tp_name = tp_name,
            .tp_basicsize = sizeof(Obj),
            .tp_dealloc = dealloc_value<Obj>,
            .tp_repr = repr,
            .tp_as_number = &as_number,
            .tp_as_sequence = &ItemProtocol::sequence,
            .tp_as_mapping = &ItemProtocol::mapping,
            .tp_hash = hash,
            .tp_flags = Py_TPFLAGS_DEFAULT | flags,
            .tp_richcompare = richcompare,
            .tp_getset = getset,
            .tp_init = tp_init<constructor>,
            .tp_alloc = PyType_GenericAlloc,
            .tp_new = tp_new<Obj>,
            .tp_free = PyObject_Free,
            .tp_vectorcall = tp_vectorcall<constructor>,
        };
    }
};

}  // namespace vx
