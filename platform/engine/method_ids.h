/*
 * Numbers the methods of a dynamic system and states, in one macro table, which container each of
 * them fills. The table is expanded with a different X for each use: here into the ids of
 * TvDsMethodId, and in the method-name code into arrays of names and result kinds that are indexed
 * by id. Those arrays are filled by position, so a row's number must equal its place in the list,
 * which a static_assert there enforces. The ids, the count and the result kinds are plain enums,
 * which C and C++ both accept.
 */
#pragma once

/* The methods of a dynamic system, which stands for
 *
 *     M(x, u, t) x' = A x + B u + C t + F(x, u, t)        y = Y(x, u, t)
 *
 * A matrix method gives the stored entries, column by column, of the pattern that its _P method gives.
 * "Per equation" and "per state" mean per scalar element.
 *
 * X(number, name, the TvDsResultKind without its prefix, meaning) */
/* clang-format off */
#define TV_DS_METHODS(X) \
  X(0, M_P, PATTERN, "The pattern of M") \
  X(1, M, REAL, "The mass matrix") \
  X(2, VMM, BOOL, "Per stored entry of M: whether it is not constant") \
  X(3, DXM_P, PATTERN, "The pattern of DXM") \
  X(4, DXM, REAL, "The derivative of the stored entries of M by the states") \
  X(5, DDM_P, PATTERN, "The pattern of DDM") \
  X(6, DDM, REAL, "The derivative of the stored entries of M by the real discrete values") \
  X(7, DUM_P, PATTERN, "The pattern of DUM") \
  X(8, DUM, REAL, "The derivative of the stored entries of M by the inputs") \
  X(9, DTM_P, PATTERN, "The pattern of DTM") \
  X(10, DTM, REAL, "The derivative of the stored entries of M by time") \
  X(11, DPM_P, PATTERN, "The pattern of DPM") \
  X(12, DPM, REAL, "Differences of the entries of M by the real parameters (parameter systems)") \
  X(13, A_P, PATTERN, "The pattern of A") \
  X(14, A, REAL, "The constant coefficients of the states") \
  X(15, B_P, PATTERN, "The pattern of B") \
  X(16, B, REAL, "The constant coefficients of the inputs") \
  X(17, C_P, PATTERN, "The pattern of C") \
  X(18, C, REAL, "The constant coefficients of time") \
  X(19, F, REAL, "What the equations hold besides M, A, B and C") \
  X(20, VMF, BOOL, "Per equation: whether its F is not constant") \
  X(21, EQ_PARAMETER_LINEAR, BOOL, "Per equation: whether it is linear once the parameters are fixed") \
  X(22, EQ_SCALABLE_LINEAR, BOOL, "Per equation: whether it is affine with coefficients that rest on constants and fixed parameters alone") \
  X(23, SLF, BOOL, "Per equation: whether it carries the flag SLF") \
  X(24, EQ_SWITCHED_LINEAR, BOOL, "Per equation: whether it is linear once parameters and modes are fixed") \
  X(25, DXF_P, PATTERN, "The pattern of DXF") \
  X(26, DXF, REAL, "The derivative of F by the states") \
  X(27, DUF_P, PATTERN, "The pattern of DUF") \
  X(28, DUF, REAL, "The derivative of F by the inputs") \
  X(29, DTF_P, PATTERN, "The pattern of DTF") \
  X(30, DTF, REAL, "The derivative of F by time") \
  X(31, DDF_P, PATTERN, "The pattern of DDF") \
  X(32, DDF, REAL, "The derivative of F by the real discrete values") \
  X(33, DPDXF_P, PATTERN, "The pattern of DPDXF") \
  X(34, DPDXF, REAL, "Differences of the entries of DXF by the real parameters (parameter systems)") \
  X(35, DWF_P, PATTERN, "The pattern of DWF") \
  X(36, DWF, REAL, "The derivative of F by the delayed values") \
  X(37, TDUF_P, PATTERN, "The inputs on which each equation depends, also through modes") \
  X(38, TDXF_P, PATTERN, "The states on which each equation depends, also through modes") \
  X(39, DNF_P, PATTERN, "The pattern of DNF") \
  X(40, DNF, REAL, "The derivative of F by the nonlinear intermediates, in the rows without EQ_NONLINEAR") \
  X(41, EQ_NONLINEAR, BOOL, "Per equation: whether it is nonlinear beyond its nonlinear intermediates") \
  X(42, CER, REAL, "The residuals of the constraint equations") \
  X(43, DXCER, REAL, "The derivative of CER by the states") \
  X(44, DXCER_P, PATTERN, "The pattern of DXCER") \
  X(45, X_INITIAL, REAL, "The initial values of the states") \
  X(46, ICR, REAL, "The residuals of the initial equations, without their time derivatives") \
  X(47, ICR_INIT_MODE, INT, "Per initial equation: its TvInitMode") \
  X(48, ICR_RESERVED, BOOL, "Per initial equation: false") \
  X(49, ICR_LINEAR, BOOL, "Per initial equation: whether it is linear and free of time derivatives") \
  X(50, DXICR, REAL, "The derivative of ICR by the states") \
  X(51, DXICR_P, PATTERN, "The pattern of DXICR") \
  X(52, DDICR, REAL, "The derivative of ICR by the real discrete values") \
  X(53, DDICR_P, PATTERN, "The pattern of DDICR") \
  X(54, TDUICR_P, PATTERN, "The inputs on which each initial equation depends, also through modes") \
  X(55, ICRM_P, PATTERN, "The pattern of ICRM") \
  X(56, ICRM, REAL, "The mass matrix of the initial equations") \
  X(57, DXICRM_P, PATTERN, "The pattern of DXICRM") \
  X(58, DXICRM, REAL, "The derivative of the stored entries of ICRM by the states") \
  X(59, DDICRM_P, PATTERN, "The pattern of DDICRM") \
  X(60, DDICRM, REAL, "The derivative of the stored entries of ICRM by the real discrete values") \
  X(61, MDUY_P, PATTERN, "The inputs on which each output depends through modes") \
  X(62, MDXY_P, PATTERN, "The states on which each output depends through modes") \
  X(63, TDUY_P, PATTERN, "The inputs on which each output depends, also through modes") \
  X(64, TDXY_P, PATTERN, "The states on which each output depends, also through modes") \
  X(65, Y, REAL, "The outputs") \
  X(66, DXY_P, PATTERN, "The pattern of DXY") \
  X(67, DXY, REAL, "The derivative of Y by the states") \
  X(68, DUY_P, PATTERN, "The pattern of DUY") \
  X(69, DUY, REAL, "The derivative of Y by the inputs") \
  X(70, DTY_P, PATTERN, "The pattern of DTY") \
  X(71, DTY, REAL, "The derivative of Y by time") \
  X(72, MODE, INT, "The values that the modes should have") \
  X(73, ZC, REAL, "The zero-crossing functions") \
  X(74, CACHE_REAL, REAL, "The values that the real caches should have") \
  X(75, CACHE_NON_REAL, INT, "The values that the non-real caches should have") \
  X(76, UPDATE1_REAL, REAL, "The first update of the real discrete values") \
  X(77, UPDATE1_NON_REAL, INT, "The first update of the non-real discrete values") \
  X(78, UPDATE2_REAL, REAL, "The second update of the real discrete values") \
  X(79, UPDATE2_NON_REAL, INT, "The second update of the non-real discrete values") \
  X(80, UPDATE1_REAL_FLAG, BOOL, "The flags that go with UPDATE1_REAL") \
  X(81, UPDATE1_NON_REAL_FLAG, BOOL, "The flags that go with UPDATE1_NON_REAL") \
  X(82, UPDATE2_REAL_FLAG, BOOL, "The flags that go with UPDATE2_REAL") \
  X(83, UPDATE2_NON_REAL_FLAG, BOOL, "The flags that go with UPDATE2_NON_REAL") \
  X(84, SAMPLE_OFFSET, REAL, "The time of the first hit of each sample hit") \
  X(85, SAMPLE_PERIOD, REAL, "The period of each sample hit") \
  X(86, D_INITIAL_REAL, REAL, "The initial values of the real discrete values") \
  X(87, D_INITIAL_NON_REAL, INT, "The initial values of the non-real discrete values") \
  X(88, LOG, REAL, "The logged observables") \
  X(89, ASSERT_DYNAMIC, INT, "Per dynamic assert: 1 if it holds, else 0") \
  X(90, ASSERT_PARAMETER, INT, "Per parameter assert: 1 if it holds, else 0") \
  X(91, ASSERT_INITIAL, INT, "Per initial assert: 1 if it holds, else 0") \
  X(92, TAU, REAL, "The delay times") \
  X(93, DELAY_SIGNAL, REAL, "The signals that are delayed") \
  X(94, DELAY_HISTORY, REAL, "The delayed values before the start") \
  X(95, TAU_MAX, REAL, "The longest delay times") \
  X(96, DXTAU_P, PATTERN, "The pattern of DXTAU") \
  X(97, DXTAU, REAL, "The derivative of TAU by the states") \
  X(98, DUTAU_P, PATTERN, "The pattern of DUTAU") \
  X(99, DUTAU, REAL, "The derivative of TAU by the inputs") \
  X(100, DTTAU_P, PATTERN, "The pattern of DTTAU") \
  X(101, DTTAU, REAL, "The derivative of TAU by time") \
  X(102, OBS_INITIAL, REAL, "The initial values of the selected observables") \
  X(103, OBS, REAL, "The selected observables") \
  X(104, OBS_EXPAND, REAL, "The same as OBS; expandFcn reads it") \
  X(105, OBS_LINEAR, BOOL, "Per element of OBS: whether it is affine in the states, by constant factors") \
  X(106, DERIVED_LOGICAL, INT, "The logical derived parameters, from the parameters alone") \
  X(107, DERIVED_INTEGER, INT, "The integer derived parameters, from the parameters alone") \
  X(108, DERIVED_INDEX, INT, "The index derived parameters, from the parameters alone") \
  X(109, DERIVED_REAL, REAL, "The real derived parameters, from the parameters alone") \
  X(110, QX, REAL, "The regularization coefficients of the states") \
  X(111, QU, REAL, "The regularization coefficients of the inputs") \
  X(112, QT, REAL, "The regularization coefficients of time") \
  X(113, Q1, REAL, "The constant terms of the regularization, as one column") \
  X(114, QX_P, PATTERN, "The pattern of QX") \
  X(115, QU_P, PATTERN, "The pattern of QU") \
  X(116, QT_P, PATTERN, "The pattern of QT") \
  X(117, Q1_P, PATTERN, "The pattern of Q1") \
  X(118, X_TOLERANCE, REAL, "The residual tolerance, per state") \
  X(119, EQ_TOLERANCE, REAL, "The residual tolerance, per equation") \
  X(120, LV, BOOL, "Per state: whether it occurs in linear equations only") \
  X(121, SLV, BOOL, "Per state: whether it occurs in switched-linear equations only") \
  X(122, NLDV, BOOL, "Per state: whether it is a nonlinear differential variable") \
  X(123, SCALABLE_LV, BOOL, "Per state: whether it occurs in scalable-linear equations only") \
  X(124, X_RANGE_MIN, REAL, "The lower bounds of the initial ranges of the states") \
  X(125, X_RANGE_MAX, REAL, "The upper bounds of the initial ranges of the states") \
  X(126, D_RANGE_MIN, REAL, "The lower bounds of the initial ranges of the discrete values") \
  X(127, D_RANGE_MAX, REAL, "The upper bounds of the initial ranges of the discrete values")
/* clang-format on */

/** TV_DS_METHOD_M_P, TV_DS_METHOD_M, and so on. */
typedef enum TvDsMethodIdTag {
/* Row 4 becomes TV_DS_METHOD_DXM = (4), with its comma, since the rows follow one another without
   separators; the comma left after the last row is allowed from C99 and C++11 on. An operand of ##
   is pasted without being macro-expanded first, so short names such as M, A or F give the right
   enumerator even where some header defines a macro of that name. */
#define TV_ENUMERATOR(number, name, result, meaning) TV_DS_METHOD_##name = (number),
  /* The values come from the number column and not from counting, so a misplaced row would still
     get the id that it states; the tables filled by position are what would disagree with it.
     Inserting a row in the middle therefore means renumbering all rows below it. No method can be
     named plain X, because the table's own parameter would replace that name. */
  TV_DS_METHODS(TV_ENUMERATOR)
#undef TV_ENUMERATOR
} TvDsMethodId;

/* The ids run from 0 to 127, so the count is 127 + 1 = 128. It is taken from the last row by name:
   a row appended after D_RANGE_MAX needs this line changed too, or the arrays of this size get
   more initializers than elements and do not compile. In an enum of its own, the count is no value
   that a switch over TvDsMethodId has to handle, and it is still a constant that can size arrays
   in C. */
enum { TV_DS_NUM_METHODS = TV_DS_METHOD_D_RANGE_MAX + 1 };

/** The container that a method's allocator makes, and its entry point fills. */
typedef enum TvDsResultKindTag {
  /* The table's result column supplies the ends of these names, so a row can use only REAL, INT,
     BOOL or PATTERN. For a matrix method the vector holds just the stored entries, which mean
     nothing without the pattern that places them. Find that pattern by name and not by a fixed
     step in the id: M_P is 0 and M is 1, but DXCER is 43 and DXCER_P is 44, and QX is 110 and QX_P
     is 114. */
  TV_DS_RESULT_REAL,   /**< QbRealVector */
  /* Some yes-or-no results are of this kind too: the assert methods give 1 or 0, and
     DERIVED_LOGICAL is read from integers, not from a QbBoolVector. */
  TV_DS_RESULT_INT,    /**< QbIntVector */
  /* What one element stands for depends on the method: VMM has one per stored entry of M, so its
     length follows from M_P, while VMF has one per scalar equation. */
  TV_DS_RESULT_BOOL,   /**< QbBoolVector */
  /* The kind that is_pattern_method tests for; the rows whose names end in _P have it. Some
     patterns, such as TDUF_P, have no method for values beside them, since they tell only what
     depends on what. */
  TV_DS_RESULT_PATTERN /**< QbSparsityPattern */
} TvDsResultKind;
