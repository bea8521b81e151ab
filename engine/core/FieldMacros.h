/*
 * Turns one list of field names, written inside a class, into code that visits and copies those
 * fields, and gives component classes their type name, factory and per-type settings. The ZOR_PP_
 * macros count the arguments, paste the count into a macro name and apply another macro to each
 * argument. ZOR_RECORD builds VisitFields this way; ZOR_FIELDS adds CopyFieldsFrom, which copies
 * the listed fields and then calls CopyBaseFields. Macros that end in an access label leave the
 * class in its private section, so public members after them need their own label.
 */
#pragma once
// The type-name and field-table macros. A component type declares its exact simple type name with
// ZOR_COMPONENT(Name) and its declared fields with ZOR_FIELDS(a, b, ...); the field table is what cloning
// copies (references into a copied tree remapped to the copy) and what JSON records read and write.
// A plain record (not a component) uses ZOR_RECORD(a, b, ...).

#define ZOR_PP_CAT_(a, b) a##b
// The extra level is needed because operands of ## are not macro-expanded first. Here b is
// expanded on its way into ZOR_PP_CAT_, so a nested ZOR_PP_NARG(x, y) is already 2 when it is
// pasted.
#define ZOR_PP_CAT(a, b) ZOR_PP_CAT_(a, b)
// Yields its 66th argument: _0 to _64 take up the first 65 and N is whatever lands next. That sets
// the limit of 64 fields; with a 65th, N would be that field instead of a count.
#define ZOR_PP_NARG_(_0, _1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, _62, _63, _64, N, ...) N
// Each argument pushes the falling list one place to the right, so a number one higher lands on N.
// With no arguments, 64 to 1 fill _1 to _64 and N is 0. With three, they take _1 to _3, 64 to 4
// fill the rest and N is 3. __VA_OPT__ drops the comma when the list is empty.
#define ZOR_PP_NARG(...) ZOR_PP_NARG_(_0 __VA_OPT__(, ) __VA_ARGS__, 64, 63, 62, 61, 60, 59, 58, 57, 56, 55, 54, 53, 52, 51, 50, 49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
// Chosen for an empty list, so a table without fields still gives a valid, empty VisitFields.
#define ZOR_PP_EACH_0(m)
// Ends the chain: it has no variadic part, so nothing is passed on.
#define ZOR_PP_EACH_1(m, x) m(x)
// There is one macro per count because the preprocessor does not expand a macro again inside its
// own expansion. Each step handles its first field and hands the rest to the next lower number,
// which keeps the list order: for a, b, c, step 3 gives m(a), step 2 m(b) and step 1 m(c).
#define ZOR_PP_EACH_2(m, x, ...) m(x) ZOR_PP_EACH_1(m, __VA_ARGS__)
#define ZOR_PP_EACH_3(m, x, ...) m(x) ZOR_PP_EACH_2(m, __VA_ARGS__)
#define ZOR_PP_EACH_4(m, x, ...) m(x) ZOR_PP_EACH_3(m, __VA_ARGS__)
#define ZOR_PP_EACH_5(m, x, ...) m(x) ZOR_PP_EACH_4(m, __VA_ARGS__)
#define ZOR_PP_EACH_6(m, x, ...) m(x) ZOR_PP_EACH_5(m, __VA_ARGS__)
#define ZOR_PP_EACH_7(m, x, ...) m(x) ZOR_PP_EACH_6(m, __VA_ARGS__)
#define ZOR_PP_EACH_8(m, x, ...) m(x) ZOR_PP_EACH_7(m, __VA_ARGS__)
#define ZOR_PP_EACH_9(m, x, ...) m(x) ZOR_PP_EACH_8(m, __VA_ARGS__)
#define ZOR_PP_EACH_10(m, x, ...) m(x) ZOR_PP_EACH_9(m, __VA_ARGS__)
#define ZOR_PP_EACH_11(m, x, ...) m(x) ZOR_PP_EACH_10(m, __VA_ARGS__)
#define ZOR_PP_EACH_12(m, x, ...) m(x) ZOR_PP_EACH_11(m, __VA_ARGS__)
#define ZOR_PP_EACH_13(m, x, ...) m(x) ZOR_PP_EACH_12(m, __VA_ARGS__)
#define ZOR_PP_EACH_14(m, x, ...) m(x) ZOR_PP_EACH_13(m, __VA_ARGS__)
#define ZOR_PP_EACH_15(m, x, ...) m(x) ZOR_PP_EACH_14(m, __VA_ARGS__)
#define ZOR_PP_EACH_16(m, x, ...) m(x) ZOR_PP_EACH_15(m, __VA_ARGS__)
#define ZOR_PP_EACH_17(m, x, ...) m(x) ZOR_PP_EACH_16(m, __VA_ARGS__)
#define ZOR_PP_EACH_18(m, x, ...) m(x) ZOR_PP_EACH_17(m, __VA_ARGS__)
#define ZOR_PP_EACH_19(m, x, ...) m(x) ZOR_PP_EACH_18(m, __VA_ARGS__)
#define ZOR_PP_EACH_20(m, x, ...) m(x) ZOR_PP_EACH_19(m, __VA_ARGS__)
#define ZOR_PP_EACH_21(m, x, ...) m(x) ZOR_PP_EACH_20(m, __VA_ARGS__)
#define ZOR_PP_EACH_22(m, x, ...) m(x) ZOR_PP_EACH_21(m, __VA_ARGS__)
#define ZOR_PP_EACH_23(m, x, ...) m(x) ZOR_PP_EACH_22(m, __VA_ARGS__)
#define ZOR_PP_EACH_24(m, x, ...) m(x) ZOR_PP_EACH_23(m, __VA_ARGS__)
#define ZOR_PP_EACH_25(m, x, ...) m(x) ZOR_PP_EACH_24(m, __VA_ARGS__)
#define ZOR_PP_EACH_26(m, x, ...) m(x) ZOR_PP_EACH_25(m, __VA_ARGS__)
#define ZOR_PP_EACH_27(m, x, ...) m(x) ZOR_PP_EACH_26(m, __VA_ARGS__)
#define ZOR_PP_EACH_28(m, x, ...) m(x) ZOR_PP_EACH_27(m, __VA_ARGS__)
#define ZOR_PP_EACH_29(m, x, ...) m(x) ZOR_PP_EACH_28(m, __VA_ARGS__)
#define ZOR_PP_EACH_30(m, x, ...) m(x) ZOR_PP_EACH_29(m, __VA_ARGS__)
#define ZOR_PP_EACH_31(m, x, ...) m(x) ZOR_PP_EACH_30(m, __VA_ARGS__)
#define ZOR_PP_EACH_32(m, x, ...) m(x) ZOR_PP_EACH_31(m, __VA_ARGS__)
#define ZOR_PP_EACH_33(m, x, ...) m(x) ZOR_PP_EACH_32(m, __VA_ARGS__)
#define ZOR_PP_EACH_34(m, x, ...) m(x) ZOR_PP_EACH_33(m, __VA_ARGS__)
#define ZOR_PP_EACH_35(m, x, ...) m(x) ZOR_PP_EACH_34(m, __VA_ARGS__)
#define ZOR_PP_EACH_36(m, x, ...) m(x) ZOR_PP_EACH_35(m, __VA_ARGS__)
#define ZOR_PP_EACH_37(m, x, ...) m(x) ZOR_PP_EACH_36(m, __VA_ARGS__)
#define ZOR_PP_EACH_38(m, x, ...) m(x) ZOR_PP_EACH_37(m, __VA_ARGS__)
#define ZOR_PP_EACH_39(m, x, ...) m(x) ZOR_PP_EACH_38(m, __VA_ARGS__)
#define ZOR_PP_EACH_40(m, x, ...) m(x) ZOR_PP_EACH_39(m, __VA_ARGS__)
#define ZOR_PP_EACH_41(m, x, ...) m(x) ZOR_PP_EACH_40(m, __VA_ARGS__)
#define ZOR_PP_EACH_42(m, x, ...) m(x) ZOR_PP_EACH_41(m, __VA_ARGS__)
#define ZOR_PP_EACH_43(m, x, ...) m(x) ZOR_PP_EACH_42(m, __VA_ARGS__)
#define ZOR_PP_EACH_44(m, x, ...) m(x) ZOR_PP_EACH_43(m, __VA_ARGS__)
#define ZOR_PP_EACH_45(m, x, ...) m(x) ZOR_PP_EACH_44(m, __VA_ARGS__)
#define ZOR_PP_EACH_46(m, x, ...) m(x) ZOR_PP_EACH_45(m, __VA_ARGS__)
#define ZOR_PP_EACH_47(m, x, ...) m(x) ZOR_PP_EACH_46(m, __VA_ARGS__)
#define ZOR_PP_EACH_48(m, x, ...) m(x) ZOR_PP_EACH_47(m, __VA_ARGS__)
#define ZOR_PP_EACH_49(m, x, ...) m(x) ZOR_PP_EACH_48(m, __VA_ARGS__)
#define ZOR_PP_EACH_50(m, x, ...) m(x) ZOR_PP_EACH_49(m, __VA_ARGS__)
#define ZOR_PP_EACH_51(m, x, ...) m(x) ZOR_PP_EACH_50(m, __VA_ARGS__)
#define ZOR_PP_EACH_52(m, x, ...) m(x) ZOR_PP_EACH_51(m, __VA_ARGS__)
#define ZOR_PP_EACH_53(m, x, ...) m(x) ZOR_PP_EACH_52(m, __VA_ARGS__)
#define ZOR_PP_EACH_54(m, x, ...) m(x) ZOR_PP_EACH_53(m, __VA_ARGS__)
#define ZOR_PP_EACH_55(m, x, ...) m(x) ZOR_PP_EACH_54(m, __VA_ARGS__)
#define ZOR_PP_EACH_56(m, x, ...) m(x) ZOR_PP_EACH_55(m, __VA_ARGS__)
#define ZOR_PP_EACH_57(m, x, ...) m(x) ZOR_PP_EACH_56(m, __VA_ARGS__)
#define ZOR_PP_EACH_58(m, x, ...) m(x) ZOR_PP_EACH_57(m, __VA_ARGS__)
#define ZOR_PP_EACH_59(m, x, ...) m(x) ZOR_PP_EACH_58(m, __VA_ARGS__)
#define ZOR_PP_EACH_60(m, x, ...) m(x) ZOR_PP_EACH_59(m, __VA_ARGS__)
#define ZOR_PP_EACH_61(m, x, ...) m(x) ZOR_PP_EACH_60(m, __VA_ARGS__)
#define ZOR_PP_EACH_62(m, x, ...) m(x) ZOR_PP_EACH_61(m, __VA_ARGS__)
#define ZOR_PP_EACH_63(m, x, ...) m(x) ZOR_PP_EACH_62(m, __VA_ARGS__)
// The highest step. Longer tables need further steps, more positions in ZOR_PP_NARG_ and higher
// numbers at the head of the list in ZOR_PP_NARG, all extended together.
#define ZOR_PP_EACH_64(m, x, ...) m(x) ZOR_PP_EACH_63(m, __VA_ARGS__)
// ZOR_PP_EACH(m, a, b) pastes ZOR_PP_EACH_ and 2, then calls ZOR_PP_EACH_2(m, a, b), giving m(a)
// m(b). Nothing separates the results, so m must bring its own punctuation, as the field macros do
// with a semicolon.
#define ZOR_PP_EACH(m, ...) ZOR_PP_CAT(ZOR_PP_EACH_, ZOR_PP_NARG(__VA_ARGS__))(m __VA_OPT__(, ) __VA_ARGS__)


// Works only where visitor is in scope, as in VisitFields. #f makes the field's own name the
// string the visitor receives, so renaming a field also changes the name used in JSON records.
#define ZOR_VISIT_FIELD_(f) visitor(#f, f);

/// Declares the field table of a plain record: `VisitFields(visitor)` calls visitor("name", field) in declaration
/// order.
#define ZOR_RECORD(...)                                       \
  template <class ZorVisitor>                                 \
  void VisitFields(ZorVisitor&& visitor) {                    \
    ZOR_PP_EACH(ZOR_VISIT_FIELD_, __VA_ARGS__)              \
  }                                                           \
  template <class ZorVisitor>                                 \
  void VisitFields(ZorVisitor&& visitor) const {              \
    ZOR_PP_EACH(ZOR_VISIT_FIELD_, __VA_ARGS__)              \
  }                                                           \
  static constexpr bool kHasFieldTable = true;

// Expanded inside CopyFieldsFrom, which provides zorSource and zorMap. zorSource comes from a
// static_cast with no run-time check, so the other component must really be of the class that
// holds the macro. A field missing from the list gets no copy line and keeps the value it had.
#define ZOR_COPY_FIELD_(f) ::engine::CopyField(this->f, zorSource.f, zorMap);

/// Declares the field table of a component: the fields copied by Instantiate (with references into the copied
/// tree remapped) and visited by VisitFields.
#define ZOR_FIELDS(...)                                                                              \
  ZOR_RECORD(__VA_ARGS__)                                                                            \
  bool HasFieldTable() const override { return true; }                                               \
  void CopyFieldsFrom(const ::engine::Component& zorOther, const ::engine::CloneMap& zorMap) override { \
    const auto& zorSource = static_cast<const std::remove_cvref_t<decltype(*this)>&>(zorOther);     \
    (void)zorSource;                                                                                 \
    (void)zorMap;                                                                                    \
    ZOR_PP_EACH(ZOR_COPY_FIELD_, __VA_ARGS__)                                                      \
    CopyBaseFields(zorOther, zorMap);                                                                \
  }

/// Declares a component type: its exact simple type name and how to make an empty one of the same type.
#define ZOR_COMPONENT(TypeNameLiteral)                                                          \
 public:                                                                                       \
  static constexpr std::string_view kTypeName = #TypeNameLiteral;                              \
  std::string_view TypeName() const override { return kTypeName; }                             \
  std::unique_ptr<::engine::Component> CreateSameType() const override {                       \
    return std::make_unique<std::remove_cvref_t<decltype(*this)>>();                           \
  }                                                                                             \
                                                                                                \
 private:

/// Sets the type's execution order (default 0): lower runs first in every phase.
#define ZOR_EXECUTION_ORDER(value) \
 public:                           \
  int ExecutionOrder() const override { return value; } \
  static constexpr int kExecutionOrder = value;          \
                                                         \
 private:

/// Allows at most one component of this type on a game object.
#define ZOR_DISALLOW_MULTIPLE() \
 public:                        \
  static constexpr bool kDisallowMultiple = true; \
                                                  \
 private:

/// Companions that AddComponent adds first when missing.
#define ZOR_REQUIRE(...) \
 public:                 \
  using RequiredComponents = ::engine::TypeList<__VA_ARGS__>; \
                                                              \
 private:
