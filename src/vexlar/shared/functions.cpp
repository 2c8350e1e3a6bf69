// functions.cpp: see functions.hpp.
#include "vexlar/shared/functions.hpp"

#include <cstring>
#include <new>

#include "vexlar/shared/messages.hpp"
#include "vexlar/shared/state.hpp"
#include "vexlar/shared/properties.hpp"

namespace vx {

//==========================================================================================
// Argument matching
//==========================================================================================

int Signature::prepare(const MethodDef& d) noexcept {
    // Records the definition, then fills what matching needs: an interned name for each parameter
    // and a Python default for each optional one. Slots already filled are kept, so after a
    // failure (-1 with the exception pending) a later call completes only the missing entries.
    def = &d;
    for (int i = 0; i < d.nparams; ++i) {
        if (!names[i] && !(names[i] = PyUnicode_InternFromString(d.params[i].name))) return -1;
        // Required parameters have no default. An optional one that already has a default from an
        // earlier call is left as it is.
        if (i < d.nrequired || defaults[i]) continue;
        const Param& p = d.params[i];
        // The default is built from the parameter's fallback: for example, float_default with
        // fallback_float 1.5 gives the float 1.5, and otherwise fallback 3 gives the int 3.
        defaults[i] = p.float_default ? PyFloat_FromDouble(p.fallback_float) : PyLong_FromLongLong(p.fallback);
        if (!defaults[i]) return -1;
    }
    return 0;
}

// Walks all kMaxParams slots, not only nparams. Py_CLEAR skips null slots, so a signature that was
// never prepared, or was released already, is released again without harm.
void Signature::release() noexcept {
    for (int i = 0; i < kMaxParams; ++i) {
        Py_CLEAR(names[i]);
        Py_CLEAR(defaults[i]);
    }
}

namespace {

// Index of the parameter called `key`: identity with the names not yet filled first, then
// string equality with all of them. -1 when none matches.
Py_ssize_t find_param(const Signature& sig, PyObject* const* out, PyObject* key) noexcept {
    // The first pass compares by identity and only against slots not yet filled, which matches the
    // usual case of an interned keyword meeting an interned parameter name. The second pass also
    // compares string contents and includes filled slots, so a keyword that repeats an earlier one
    // still finds its index and reaches the multiple-values check.
    const Py_ssize_t n = sig.def->nparams;
    for (Py_ssize_t j = 0; j < n; ++j)
        if (sig.names[j] == key && !out[j]) return j;
    for (Py_ssize_t j = 0; j < n; ++j)
        if (sig.names[j] == key || PyUnicode_Compare(sig.names[j], key) == 0) return j;
    return -1;
}

// Places one keyword argument; 0, or -1 with the exception.
int place_keyword(const Signature& sig, PyObject** out, Py_ssize_t nargs, PyObject* key, PyObject* value) noexcept {
    const char* func = sig.def->name;
    // For example, with names ("x", "y") and a keyword "y" that is a different but equal str, the
    // first pass misses and the second pass returns 1.
    const Py_ssize_t j = find_param(sig, out, key);
    if (j < 0) {
        raise::unexpected_keyword(func, key);
        return -1;
    }
    // An index below nargs was already filled by position, and a non-null slot was filled by an
    // earlier keyword. For f(1, x=2) with x first, j is 0 and nargs is 1, so this raises the
    // multiple-values error.
    if (j < nargs || out[j]) {
        raise::multiple_values(func, key);
        return -1;
    }
    // The value is borrowed. It stays valid only while the caller holds the arguments or the
    // keyword dict.
    out[j] = value;
    return 0;
}

raise::Count count_word(const MethodDef& d, raise::Count otherwise) noexcept {
    // "Exactly" is used only when no parameter has a default; otherwise the caller's word is used.
    return d.nrequired == d.nparams ? raise::Count::Exactly : otherwise;
}

// Checks only for too many positionals. Too few can be judged only after keywords are placed,
// which finish does.
int check_count(const MethodDef& d, Py_ssize_t nargs) noexcept {
    if (nargs <= d.nparams) [[likely]]
        return 0;
    raise::arg_count(d.name, count_word(d, raise::Count::AtMost), d.nparams, nargs);
    return -1;
}

// Required parameters filled, then defaults for the rest, then the typed checks.
PyObject* const* finish(const Signature& sig, PyObject** out) noexcept {
    const MethodDef& d = *sig.def;
    // The first required slot left empty raises the count error, passing its index as the count
    // found. For example, with 3 required and slot 1 empty, the error reports 1.
    for (int i = 0; i < d.nrequired; ++i) {
        if (out[i]) continue;
        raise::arg_count(d.name, count_word(d, raise::Count::AtLeast), d.nrequired, i);
        return nullptr;
    }
    for (int i = d.nrequired; i < d.nparams; ++i)
        if (!out[i]) out[i] = sig.defaults[i];
    return out;
}

// The typed-parameter check for every value: 0, or -1 with the argument-type TypeError.
inline int check_types(const MethodDef& d, PyObject* const* values) noexcept {
    // Runs over every value, including defaults that finish filled in. p.type is read through at
    // call time, so it follows whatever the type pointer currently holds. exact refuses
    // subclasses; otherwise subclasses pass.
    for (int i = 0; i < d.nparams; ++i) {
        const Param& p = d.params[i];
        if (!p.type) continue;
        PyTypeObject* type = *p.type;
        PyObject* v = values[i];
        if (p.exact ? Py_IS_TYPE(v, type) : PyObject_TypeCheck(v, type)) [[likely]]
            continue;
        // None passes a typed parameter only when the parameter allows it.
        if (v == Py_None && p.none_ok) continue;
        raise::arg_type(p.name, type->tp_name, v);
        return -1;
    }
    return 0;
}

// Only the first keyword is reported. A key that is not a str gets the keywords-must-be-strings
// error instead.
int first_keyword_refused(const char* func, PyObject* kwnames) noexcept {
    PyObject* key = PyTuple_GET_ITEM(kwnames, 0);
    if (!PyUnicode_Check(key)) raise::keywords_not_strings(func);
    else raise::unexpected_keyword(func, key);
    return -1;
}

// Always returns -1. Keys that are not strings get the interpreter's own error from the
// validation. Otherwise the first key is reported, read inside the dict's critical section because
// the dict may be shared between threads.
int keyword_dict_refused(const char* func, PyObject* kwds) noexcept {
    if (!PyArg_ValidateKeywordArguments(kwds)) return -1;
    Py_BEGIN_CRITICAL_SECTION(kwds);
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    if (PyDict_Next(kwds, &pos, &key, &value)) raise::unexpected_keyword(func, key);
    Py_END_CRITICAL_SECTION();
    return -1;
}

}  // namespace

PyObject* const* match(const Signature& sig, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                       PyObject** scratch) noexcept {
    const MethodDef& d = *sig.def;
    // With zero arguments, args may be null. Substituting scratch keeps a null result meaning
    // failure only.
    if (!args) args = scratch;   // a call without arguments may pass none; nullptr means failure here
    // An empty keyword tuple counts as no keywords.
    const bool keywords = kwnames && PyTuple_GET_SIZE(kwnames);
    switch (d.call) {
    // Positional bodies receive the raw arguments with no count or type check here.
    case Call::Positional:
        if (keywords) [[unlikely]]
            return first_keyword_refused(d.name, kwnames), nullptr;
        return args;
    case Call::One:
        if (keywords) [[unlikely]]
            return raise::no_keywords(d.name), nullptr;
        if (nargs != 1) [[unlikely]]
            return raise::one_argument(d.name, nargs), nullptr;
        return args;
    case Call::Keywords:
        break;
    }
    PyObject* const* values = args;
    // A call by position with exactly nparams arguments skips the copy: args itself is returned
    // after the type checks.
    if (keywords || nargs != d.nparams) {
        if (check_count(d, nargs) < 0) return nullptr;
        // Needs scratch with room for kMaxParams. Positionals are copied, and the remaining slots
        // are nulled so place_keyword and finish can see which ones are empty.
        for (Py_ssize_t i = 0; i < d.nparams; ++i) scratch[i] = i < nargs ? args[i] : nullptr;
        if (kwnames) {
            const Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
            for (Py_ssize_t k = 0; k < nkw; ++k) {
                PyObject* key = PyTuple_GET_ITEM(kwnames, k);
                if (!PyUnicode_Check(key)) [[unlikely]]
                    return raise::keywords_not_strings(d.name), nullptr;
                // Keyword values follow the positionals in args. For f(1, y=2), nargs is 1,
                // kwnames is ("y",) and the value is args[1].
                if (place_keyword(sig, scratch, nargs, key, args[nargs + k]) < 0) return nullptr;
            }
        }
        if (!(values = finish(sig, scratch))) return nullptr;
    }
    // The result points either into the caller's args or into scratch, so it is valid only while
    // both are.
    return check_types(d, values) < 0 ? nullptr : values;
}

PyObject* const* match(const Signature& sig, PyObject* args, PyObject* kwds, PyObject** scratch) noexcept {
    const MethodDef& d = *sig.def;
    // A tuple's items are contiguous, so the address of item 0 serves as a vectorcall argument
    // array.
    PyObject* const* given = &PyTuple_GET_ITEM(args, 0);
    const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
    const bool keywords = kwds && PyDict_GET_SIZE(kwds);
    // A null or empty dict takes the vectorcall path, which also handles Positional and One.
    if (!keywords) return match(sig, given, nargs, nullptr, scratch);
    // Positional and One calls accept no keyword at all.
    if (d.call != Call::Keywords) return keyword_dict_refused(d.name, kwds), nullptr;
    if (check_count(d, nargs) < 0) return nullptr;
    for (Py_ssize_t i = 0; i < d.nparams; ++i) scratch[i] = i < nargs ? given[i] : nullptr;
    // Keys are checked to be strings before place_keyword compares them as strings.
    if (!PyArg_ValidateKeywordArguments(kwds)) return nullptr;
    int rc = 0;
    Py_BEGIN_CRITICAL_SECTION(kwds);
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    // Stops at the first failed keyword. The critical section is left before returning, so the
    // early exit goes through rc rather than a return.
    while (PyDict_Next(kwds, &pos, &key, &value))
        if ((rc = place_keyword(sig, scratch, nargs, key, value)) < 0) break;
    Py_END_CRITICAL_SECTION();
    if (rc < 0) return nullptr;
    PyObject* const* values = finish(sig, scratch);
    return values && check_types(d, values) == 0 ? values : nullptr;
}

//==========================================================================================
// Constructors
//==========================================================================================

namespace {
// A list of constructors linked through next_. constinit makes the head null before any
// constructor object's dynamic initialisation runs, so no registration is lost to initialisation
// order.
constinit ConstructorBase* g_constructors = nullptr;   // every constructor of this module
}

// Each new constructor is pushed at the head, so the list runs in reverse order of construction.
ConstructorBase::ConstructorBase(const MethodDef& def) noexcept : def_(def), next_(g_constructors) {
    g_constructors = this;
}

// Skips signatures that are already prepared and stops at the first failure, so a later call
// resumes where this one stopped.
int ConstructorBase::prepare_all() noexcept {
    for (ConstructorBase* c = g_constructors; c; c = c->next_)
        if (!c->sig_.def && c->sig_.prepare(c->def_) < 0) return -1;
    return 0;
}

// A borrowed reference held by the module state.
PyObject* the_empty_tuple() noexcept { return the_module.empty_tuple; }

int ConstructorBase::init(PyObject* self, PyObject* args, PyObject* kwds, const char* type_name) const noexcept {
    // The matched values are borrowed from the keyword dict until the body has run, and a dict
    // handed over as `**d` is the caller's own, which another thread may change meanwhile (with
    // the global lock off): match against a private copy.
    // Copied whatever its size: a size read from a dict another thread changes is stale at once.
    Ref own_kwds;
    if (kwds) {
        // On failure the entry "<type>.__init__" is added to the traceback and -1 is returned, as
        // tp_init requires.
        if (!(own_kwds = Ref::steal(PyDict_Copy(kwds)))) return fail({type_name, "__init__"}, -1);
        kwds = own_kwds.get();
    }
    PyObject* scratch[kMaxParams];
    PyObject* const* values = match(sig_, args, kwds, scratch);
    // The body is given the positional count. It runs while scratch, args and the copied dict are
    // all alive, which keeps the borrowed values valid.
    if (!values || !def_.body(self, values, PyTuple_GET_SIZE(args))) return fail({type_name, "__init__"}, -1);
    return 0;
}

// Turns a vectorcall into the tuple-and-dict form and sends it through the type's generic call,
// which creates the object and then calls init above with that tuple and dict.
PyObject* ConstructorBase::call_generic(PyObject* type, PyObject* const* args, size_t nargsf,
                                        PyObject* kwnames) noexcept {
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    Ref tuple = Ref::steal(PyTuple_New(nargs));
    if (!tuple) return nullptr;
    // The tuple steals its items, so each one gets its own new reference.
    for (Py_ssize_t i = 0; i < nargs; ++i) PyTuple_SET_ITEM(tuple.get(), i, Py_NewRef(args[i]));
    Ref kwargs;
    if (kwnames && PyTuple_GET_SIZE(kwnames)) {
        if (!(kwargs = Ref::steal(PyDict_New()))) return nullptr;
        for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
            if (PyDict_SetItem(kwargs.get(), PyTuple_GET_ITEM(kwnames, k), args[nargs + k]) < 0) return nullptr;
    }
    // The Refs drop the tuple and dict after the call has used them.
    return PyType_Type.tp_call(type, tuple.get(), kwargs.get());
}

//==========================================================================================
// Function objects
//==========================================================================================

namespace {

// The object behind every vexlar function and method. vectorcall sits where tp_vectorcall_offset
// points. The PyObject* fields from name on are listed in FunctionFields, which the garbage
// collector traverses and clears.
struct Function {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    const MethodDef* def;
    PyTypeObject* owner;            // receiver type; nullptr for static methods and module functions
    const char* owner_name;         // bare name of the type the method belongs to; nullptr for module functions
    Signature sig;                  // kept for the object's life: matching reads it without a lock
    PyObject* name;
    PyObject* qualname;
    PyObject* module_name;
    PyObject* dict;
    PyObject* defaults;             // tuple or None
    PyObject* kwdefaults;
    PyObject* annotations;
    PyObject* doc;
    PyObject* code;                 // made on first use
};

using FunctionFields = Fields<&Function::name, &Function::qualname, &Function::module_name, &Function::dict,
                              &Function::defaults, &Function::kwdefaults, &Function::annotations, &Function::doc,
                              &Function::code>;

extern PyTypeObject FunctionType;

// Where a failure of the function is reported: "<Type>.<method>", or the module function's name.
Trace failure_site(const Function* f) noexcept {
    // For example, method "move" of type "Player" is reported as Player.move, while a module
    // function is reported under its bare name. Both carry the declaration's file and line.
    const MethodDef& d = *f->def;
    return f->owner_name ? Trace(f->owner_name, d.name, d.file, d.line) : Trace(d.name, nullptr, d.file, d.line);
}

PyObject* function_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) noexcept {
    Function* f = as<Function>(callable);
    const MethodDef& d = *f->def;
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    PyObject* self = nullptr;
    // A non-static method may be called as Type.method(obj, ...), so the receiver is checked here
    // against the owner type or a subclass of it.
    if (!d.is_static) {
        if (nargs < 1) [[unlikely]] {
            raise::needs_argument(d.name);
            return fail(failure_site(f));
        }
        self = args[0];
        if (!PyObject_TypeCheck(self, f->owner)) [[unlikely]] {
            raise::wrong_receiver(d.name, f->owner, self);
            return fail(failure_site(f));
        }
        // After this step, args and nargs hold only the parameters, not the receiver.
        ++args;
        --nargs;
    }
    // The common call, all parameters by position, needs no matching: only the typed checks.
    PyObject* scratch[kMaxParams];
    PyObject* const* values = args;
    // Matching is needed for call kinds other than Keywords, for any keyword tuple (even an empty
    // one), and for a positional count different from nparams.
    if (d.call != Call::Keywords || kwnames || nargs != d.nparams) [[unlikely]]
        values = match(f->sig, args, nargs, kwnames, scratch);
    else if (d.typed && check_types(d, args) < 0) [[unlikely]]
        values = nullptr;
    // The body gets a null self for static functions, plus the positional count given, which may
    // be fewer than nparams when defaults were filled in.
    PyObject* result = values ? d.body(self, values, nargs) : nullptr;
    return result ? result : fail(failure_site(f));
}

// The call games make every frame, a method with each parameter given by position, decided in
// a few tests; anything else takes the general path above.
PyObject* method_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) noexcept {
    // Installed only for non-static Keywords calls (see make_function). nargs counts the receiver.
    Function* f = as<Function>(callable);
    const MethodDef& d = *f->def;
    const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    // The tests run in order: when nargs is 0 it differs from nparams + 1, so args[0] is never
    // read. For example, with nparams 2, m(obj, a, b) gives nargs 3 and takes the fast path.
    if (kwnames || nargs != d.nparams + 1 || !PyObject_TypeCheck(args[0], f->owner)) [[unlikely]]
        return function_vectorcall(callable, args, nargsf, kwnames);
    PyObject* result = d.typed && check_types(d, args + 1) < 0 ? nullptr : d.body(args[0], args + 1, nargs - 1);
    // owner_name is non-null for methods, so the trace can be built directly.
    return result ? result : fail({f->owner_name, d.name, d.file, d.line});
}

PyObject* function_descr_get(PyObject* self, PyObject* obj, PyObject*) noexcept {
    // Access through the class (obj null) and static functions both yield the function itself.
    // Py_TPFLAGS_METHOD_DESCRIPTOR also lets obj.m() skip this call and pass obj as args[0].
    if (!obj || as<Function>(self)->def->is_static) return Py_NewRef(self);
    return PyMethod_New(self, obj);
}

PyObject* function_repr(PyObject* self) noexcept {
    // %U needs a str. set_qualname refuses anything else, including deletion.
    return PyUnicode_FromFormat("<function %U at %p>", as<Function>(self)->qualname, self);
}

void function_dealloc(PyObject* self) noexcept {
    // The object is untracked first so the collector never visits it half cleared. names and
    // defaults live in the signature, outside FunctionFields, and are released separately.
    PyObject_GC_UnTrack(self);
    FunctionFields::clear(self);
    as<Function>(self)->sig.release();
    PyObject_GC_Del(self);
}

// Gives None until the module's dict is known.
PyObject* get_globals(Function*) noexcept { return Py_NewRef(the_module.dict ? the_module.dict : Py_None); }
PyObject* get_closure(Function*) noexcept { Py_RETURN_NONE; }

// Attribute writes of a given kind: a str for the names, a dict (or None) for the dicts.
int set_name(Function* f, PyObject* v) noexcept {
    // A null v is a deletion, and deletion is refused the same way as a value that is not a str.
    if (!v || !PyUnicode_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__name__ and __qualname__ must be set to a string object");
        return -1;
    }
    return store_field(py(f), f->name, v);
}
int set_qualname(Function* f, PyObject* v) noexcept {
    if (!v || !PyUnicode_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__name__ and __qualname__ must be set to a string object");
        return -1;
    }
    return store_field(py(f), f->qualname, v);
}
int set_kwdefaults(Function* f, PyObject* v) noexcept {
    if (v && v != Py_None && !PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__kwdefaults__ must be set to a dict object");
        return -1;
    }
    // Deletion stores None rather than leaving the field empty.
    return store_field(py(f), f->kwdefaults, v ? v : Py_None);
}
int set_annotations(Function* f, PyObject* v) noexcept {
    if (v && v != Py_None && !PyDict_Check(v)) {
        PyErr_SetString(PyExc_TypeError, "__annotations__ must be set to a dict object");
        return -1;
    }
    return store_field(py(f), f->annotations, v ? v : Py_None);
}
int set_module(Function* f, PyObject* v) noexcept { return store_field(py(f), f->module_name, v ? v : Py_None); }
int set_doc(Function* f, PyObject* v) noexcept { return store_field(py(f), f->doc, v ? v : Py_None); }

// __code__: a code object whose arguments are the method's parameters (and the receiver),
// whose file is the module's source and whose first line is the method's declaration.
PyObject* make_code(Function* f) noexcept {
    const MethodDef& d = *f->def;
    // The first line is looked up in the module's source by file, line and owner name, or by the
    // function's own name when there is no owner.
    const int line = the_module.source_line(d.file, d.line, f->owner_name ? f->owner_name : d.name);
    Ref code = Ref::steal(py(PyCode_NewEmpty(the_module.source, d.name, line)));
    if (!code) return nullptr;
    // Methods gain "self" as argument 0. For example, parameters x and y give varnames ("self",
    // "x", "y") and co_argcount 3.
    const int self_slot = d.is_static ? 0 : 1;
    Ref varnames = Ref::steal(PyTuple_New(d.nparams + self_slot));
    if (!varnames) return nullptr;
    if (self_slot) PyTuple_SET_ITEM(varnames.get(), 0, PyUnicode_InternFromString("self"));
    for (int i = 0; i < d.nparams; ++i) PyTuple_SET_ITEM(varnames.get(), i + self_slot, Py_NewRef(f->sig.names[i]));
    // PyCode_NewEmpty declares no arguments, so code.replace is called to set the argument count,
    // the names and the qualname.
    Ref replace = Ref::steal(PyObject_GetAttrString(code.get(), "replace"));
    Ref qualname = Ref::steal(read_field(py(f), f->qualname));
    if (!replace || !qualname) return nullptr;
    Ref kwargs = Ref::steal(Py_BuildValue("{s:i,s:i,s:O,s:O}", "co_argcount", d.nparams + self_slot, "co_nlocals",
                                          d.nparams + self_slot, "co_varnames", varnames.get(), "co_qualname",
                                          qualname.get()));
    if (!kwargs) return nullptr;
    // replace is called with no positionals and only the keyword dict, and returns a new code
    // object.
    return PyObject_Call(replace.get(), the_module.empty_tuple, kwargs.get());
}

PyObject* get_code(Function* f) noexcept {
    // A code object already stored is returned as it is. Otherwise the None reference is dropped
    // and a code object is built outside the lock.
    if (PyObject* code = read_field(py(f), f->code); code != Py_None) return code;
    else Py_DECREF(code);
    Ref made = Ref::steal(make_code(f));
    if (!made) return nullptr;
    Py_BEGIN_CRITICAL_SECTION(f);
    // When two threads race, the first store wins. This caller still returns the object it built,
    // so the two racers may each get a different code object.
    if (!f->code) f->code = Py_NewRef(made.get());
    Py_END_CRITICAL_SECTION();
    return made.release();
}

// Reads of the stored attributes, under the object's critical section.
template <PyObject* Function::*Field>
PyObject* get(Function* f) noexcept { return read_field(py(f), f->*Field); }

// Every stored attribute goes through read_field and store_field, which the comment above places
// under the object's critical section.
PyGetSetDef function_getset[] = {
    property<get<&Function::name>, set_name>("__name__"),
    property<get<&Function::qualname>, set_qualname>("__qualname__"),
    property<get<&Function::module_name>, set_module>("__module__"),
    property<get<&Function::doc>, set_doc>("__doc__"),
    // Read-only: matching takes the defaults from the prepared signature, not from here.
    property<get<&Function::defaults>>("__defaults__"),
    property<get<&Function::kwdefaults>, set_kwdefaults>("__kwdefaults__"),
    property<get<&Function::annotations>, set_annotations>("__annotations__"),
    {"__dict__", PyObject_GenericGetDict, PyObject_GenericSetDict, nullptr, nullptr},
    property<get_globals>("__globals__"),
    property<get_closure>("__closure__"),
    property<get_code>("__code__"),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// tp_call routes tuple calls through the vectorcall field. tp_dictoffset points at the dict field,
// which the generic __dict__ property above reads and writes.
PyTypeObject FunctionType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "vexlar.function",
    .tp_basicsize = sizeof(Function),
    .tp_dealloc = function_dealloc,
    .tp_vectorcall_offset = offsetof(Function, vectorcall),
    .tp_repr = function_repr,
    .tp_call = PyVectorcall_Call,
    .tp_getattro = PyObject_GenericGetAttr,
    .tp_setattro = PyObject_GenericSetAttr,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_METHOD_DESCRIPTOR | Py_TPFLAGS_HAVE_VECTORCALL |
                Py_TPFLAGS_IMMUTABLETYPE,
    .tp_traverse = FunctionFields::traverse,
    .tp_clear = FunctionFields::clear,
    .tp_getset = function_getset,
    .tp_descr_get = function_descr_get,
    .tp_dictoffset = offsetof(Function, dict),
};

// The annotation text of a typed parameter: the bare type name.
const char* annotation_of(const Param& p) noexcept { return p.type ? bare_name(*p.type) : nullptr; }

// A new function object for `d`, a method of `owner` (nullptr: a function of the module).
PyObject* make_function(const MethodDef& d, PyTypeObject* owner) noexcept {
    Function* f = PyObject_GC_New(Function, &FunctionType);
    if (!f) return nullptr;
    // The fast entry handles only non-static methods with keyword-capable calls. All other kinds
    // go straight to the general path.
    f->vectorcall = !d.is_static && d.call == Call::Keywords ? method_vectorcall : function_vectorcall;
    f->def = &d;
    // A static function skips the receiver check but keeps owner_name, so its failures are still
    // reported as Type.name.
    f->owner = d.is_static ? nullptr : owner;
    f->owner_name = owner ? bare_name(owner) : nullptr;
    // PyObject_GC_New runs no constructors, so the signature is built in place with every slot
    // null.
    new (&f->sig) Signature{};
    // The fields are zeroed before tracking, so traverse, clear and dealloc see nulls rather than
    // garbage.
    FunctionFields::zero(py(f));
    // From here on, any early return frees the partly built object through function_dealloc.
    Ref self = Ref::steal(py(f));
    PyObject_GC_Track(self.get());

    if (f->sig.prepare(d) < 0) return nullptr;
    if (!(f->name = PyUnicode_InternFromString(d.name))) return nullptr;
    // Methods get "Type.name"; module functions reuse the name itself.
    f->qualname = owner ? PyUnicode_FromFormat("%s.%s", f->owner_name, d.name) : Py_NewRef(f->name);
    if (!f->qualname) return nullptr;
    if (!(f->module_name = PyUnicode_FromString(the_module.qualified))) return nullptr;
    f->doc = d.doc ? PyUnicode_FromString(d.doc) : Py_NewRef(Py_None);
    if (!f->doc) return nullptr;
    // The tuple holds the same objects as the signature's defaults. When every parameter is
    // required, no tuple is made.
    if (d.nrequired < d.nparams) {
        if (!(f->defaults = PyTuple_New(d.nparams - d.nrequired))) return nullptr;
        for (int i = d.nrequired; i < d.nparams; ++i)
            PyTuple_SET_ITEM(f->defaults, i - d.nrequired, Py_NewRef(f->sig.defaults[i]));
    }
    // Only typed parameters get an entry, mapping the parameter name to the bare type name.
    // d.result adds a "return" entry.
    if (!(f->annotations = PyDict_New())) return nullptr;
    for (int i = 0; i < d.nparams; ++i) {
        const char* a = annotation_of(d.params[i]);
        if (!a) continue;
        Ref text = Ref::steal(PyUnicode_FromString(a));
        if (!text || PyDict_SetItem(f->annotations, f->sig.names[i], text.get()) < 0) return nullptr;
    }
    if (d.result) {
        Ref text = Ref::steal(PyUnicode_FromString(d.result));
        if (!text || PyDict_SetItemString(f->annotations, "return", text.get()) < 0) return nullptr;
    }
    return self.release();
}

// Places `value` in the type's dictionary under `name`, calling its __set_name__ first.
int place_in_type(PyTypeObject* type, PyObject* name, PyObject* value) noexcept {
    PyObject* hook = nullptr;
    // The hook is looked up on the value's type, as class creation does.
    if (PyObject_GetOptionalAttrString(py(Py_TYPE(value)), "__set_name__", &hook) < 0) return -1;
    if (hook) {
        Py_DECREF(hook);
        Ref r = Ref::steal(PyObject_CallMethod(value, "__set_name__", "OO", type, name));
        if (!r) return -1;
    }
    // The type's dict is written directly, so types that refuse attribute setting can still
    // receive methods. PyType_Modified then invalidates the attribute caches.
    if (PyDict_SetItem(type->tp_dict, name, value) < 0) return -1;
    PyType_Modified(type);
    return 0;
}

}  // namespace

int place_methods(PyTypeObject* type, void* table, std::span<const MethodDef> methods) noexcept {
    // After the first call the type is already ready, and this returns at once.
    if (PyType_Ready(&FunctionType) < 0) return -1;
    for (const MethodDef& d : methods) {
        // Each definition's install hook runs with the table before its function object is made,
        // and the first failure stops the loop.
        if (d.install && d.install(table, d) < 0) return -1;
        Ref f = Ref::steal(make_function(d, type));
        if (!f) return -1;
        // On the free-threaded interpreter, this spares these long-lived objects most
        // reference-count updates.
        PyUnstable_Object_EnableDeferredRefcount(f.get());
        // A static function is wrapped so that class and instance lookups both return the plain
        // function.
        Ref value = d.is_static ? Ref::steal(PyStaticMethod_New(f.get())) : std::move(f);
        if (!value) return -1;
        Ref name = Ref::steal(PyUnicode_InternFromString(d.name));
        if (!name || place_in_type(type, name.get(), value.get()) < 0) return -1;
    }
    return 0;
}

int place_functions(PyObject* module, std::span<const MethodDef> functions) noexcept {
    if (PyType_Ready(&FunctionType) < 0) return -1;
    for (const MethodDef& d : functions) {
        if (d.install && d.install(nullptr, d) < 0) return -1;
        Ref f = Ref::steal(make_function(d, nullptr));
        if (!f) return -1;
        PyUnstable_Object_EnableDeferredRefcount(f.get());
        // The module takes its own reference, and f drops this one.
        if (PyModule_AddObjectRef(module, d.name, f.get()) < 0) return -1;
    }
    return 0;
}

bool is_own_method(PyObject* attr, Body body) noexcept {
    // A bound method is unwrapped first. The result is true only for a vexlar function whose body
    // is `body`, which tells an attribute that still resolves to this body from one that some
    // other code put in its place.
    PyObject* func = PyMethod_Check(attr) ? PyMethod_GET_FUNCTION(attr) : attr;
    return Py_IS_TYPE(func, &FunctionType) && as<Function>(func)->def->body == body;
}

}  // namespace vx
