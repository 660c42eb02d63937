#pragma once

#include <stdbool.h>
#include <stdint.h>

#include "engine/layout_check.h"

/* The tables that describe a dynamic system. Every text is UTF-8, ends in NUL and is never null. */

/** The parameter classes, which number the ground types. */
typedef enum TvParameterClassTag {
  TV_PARAMETER_LOGICAL = 0,
  TV_PARAMETER_INTEGER = 1,
  TV_PARAMETER_INDEX = 2,
  TV_PARAMETER_REAL = 3
} TvParameterClass;

enum { TV_NUM_PARAMETER_CLASSES = TV_PARAMETER_REAL + 1 };

/** The bits of TvVariableRecord.flags: the model's flags of the same names. */
typedef enum TvVariableFlagTag {
  TV_VARIABLE_NODAL = 1 << 0,
  TV_VARIABLE_OUTPUT = 1 << 1,
  TV_VARIABLE_INPUT = 1 << 2,
  TV_VARIABLE_SIGNAL = 1 << 3,
  TV_VARIABLE_TIME = 1 << 4,
  TV_VARIABLE_INTEG = 1 << 5
} TvVariableFlag;

/** The bits of the flags of an equation, a constraint or an initial equation: the model's flags likewise. */
typedef enum TvEquationFlagTag {
  TV_EQUATION_SLF = 1 << 0,
  TV_EQUATION_SWITCHED_LINEAR = 1 << 1,
  TV_EQUATION_NODAL = 1 << 2,
  TV_EQUATION_OUTPUT = 1 << 3,
  TV_EQUATION_INPUT = 1 << 4
} TvEquationFlag;

/** Where an equation holds: the model's flags TIME and FREQUENCY; with neither or both, everywhere. */
typedef enum TvEquationDomainTag {
  TV_DOMAIN_ANY = 0,
  TV_DOMAIN_TIME = 1,
  TV_DOMAIN_FREQUENCY = 2
} TvEquationDomain;

/** How firmly the engine holds to an initial value or an initial equation. */
typedef enum TvInitModeTag { TV_INIT_FREE = 0, TV_INIT_PREFERRED = 1, TV_INIT_REQUIRED = 2 } TvInitMode;

/** Where the nominal size of an observable came from. */
typedef enum TvNominalSourceTag {
  TV_NOMINAL_NONE = 0,
  TV_NOMINAL_DERIVED = 1,
  TV_NOMINAL_MODEL = 2,
  TV_NOMINAL_LOCAL = 3
} TvNominalSource;

/** How much of an observable is solved for in the frequency domain. */
typedef enum TvFrequencyTag {
  TV_FREQUENCY_NONE = 0,
  TV_FREQUENCY_FULL = 1,
  TV_FREQUENCY_PARTIAL = 2
} TvFrequency;

typedef enum TvZcTypeTag { TV_ZC_EITHER = 0, TV_ZC_RISING = 1, TV_ZC_FALLING = 2 } TvZcType;

typedef enum TvOriginKindTag {
  TV_ORIGIN_LOCATED = 0,   /**< The lines and columns tell the place. */
  TV_ORIGIN_UNLOCATED = 1, /**< Only the file is known, or the file is protected. */
  TV_ORIGIN_NULL = 2       /**< Nothing is known. */
} TvOriginKind;

/** An input or an output. */
typedef struct TvIoRecordTag {
  char const* path; /**< The path of the value. */
  uint64_t rows;    /**< 1 for a scalar. */
  uint64_t cols;    /**< 1 for a scalar. */
  char const* unit; /**< As the model wrote it. */
  char const* name; /**< The same as path. */
} TvIoRecord;

/** One element of a state or of a real discrete value. */
typedef struct TvVariableRecordTag {
  char const* path;        /**< The path of the value. */
  uint64_t element;        /**< The position within the value, column by column, from 0. */
  uint32_t flags;          /**< TvVariableFlag bits; 0 for a discrete value. */
  char const* object;      /**< The name of the component that it belongs to. */
  double nominal;          /**< Always 1. */
  char const* unit;        /**< Always "1". */
  uint64_t reserved;       /**< Always 0. */
  bool usedInEquations;    /**< Whether its time derivative occurs in an equation. */
  bool initialRange;       /**< Whether it has an initial range; false for a discrete value. */
  int64_t rows;            /**< Of the whole value. */
  int64_t cols;            /**< Of the whole value. */
  uint32_t initMode;       /**< A TvInitMode. */
  char const* description; /**< For people; may be empty. */
} TvVariableRecord;

/** One element of a discrete value that is not real. */
typedef struct TvDiscreteRecordTag {
  char const* path;        /**< The path of the value. */
  uint64_t element;        /**< The position within the value, column by column, from 0. */
  char const* object;      /**< The name of the component that it belongs to. */
  uint32_t reserved;       /**< Always 0. */
  char const* description; /**< For people; may be empty. */
} TvDiscreteRecord;

/** A whole observable. */
typedef struct TvObservableRecordTag {
  char const* path;        /**< The path of the observable. */
  char const* object;      /**< The name of the component that it belongs to. */
  int64_t rows;            /**< 1 for a scalar. */
  int64_t cols;            /**< 1 for a scalar. */
  char const* unit;        /**< The unit of its values. */
  double abstol;           /**< Its absolute tolerance. */
  char const* compUnit;    /**< The unit in which a state of the same path is computed. */
  uint32_t nominalSource;  /**< A TvNominalSource. */
  uint32_t initMode;       /**< A TvInitMode. */
  bool lowVariability;     /**< Whether it changes at events only, or never. */
  bool used;               /**< Whether its time derivative occurs, or the model says it is used. */
  uint32_t frequency;      /**< A TvFrequency. */
  bool flagBit1;           /**< Whether the model marked it. */
  bool flagBit8;           /**< Whether it is selected: the OBS methods give it. */
  char const* description; /**< For people; may be empty. */
} TvObservableRecord;

/** One element of a zero crossing. */
typedef struct TvZeroCrossingRecordTag {
  char const* object;   /**< The component that most of its origins name. */
  uint64_t originCount; /**< The number of its origins. */
  uint64_t firstOrigin; /**< Where they start in zeroCrossingOrigins. */
  char const* location; /**< The path of that component. */
  char const* file;     /**< The source file of that component. */
  uint32_t zcType;      /**< A TvZcType. */
} TvZeroCrossingRecord;

/** An assert. */
typedef struct TvAssertRecordTag {
  char const* object;    /**< The component that most of its origins name. */
  uint64_t originCount;  /**< The number of its origins. */
  uint64_t firstOrigin;  /**< Where they start in the origin table of its class. */
  char const* location;  /**< The path of that component. */
  char const* file;      /**< The source file of that component. */
  bool typeFlag;         /**< Whether a failure is only a warning. */
  char const* message;   /**< What to tell the user. */
  char const* messageId; /**< Identifies that message. */
} TvAssertRecord;

/** One element of an equation. */
typedef struct TvEquationRecordTag {
  char const* name;     /**< The path of the subsystem instance; empty in the top system. */
  uint64_t element;     /**< The position within the equation, from 0. */
  uint32_t flags;       /**< TvEquationFlag bits. */
  uint32_t domain;      /**< A TvEquationDomain. */
  char const* object;   /**< The component that most of its origins name. */
  uint64_t originCount; /**< The number of its origins. */
  uint64_t firstOrigin; /**< Where they start in equationOrigins. */
  bool switchedLinear;  /**< Whether it carries the flag SWITCHED_LINEAR. */
  double nominal;       /**< Always 1. */
  char const* unit;     /**< Always "1". */
} TvEquationRecord;

/** One element of a constraint equation. */
typedef struct TvCerRecordTag {
  char const* name;     /**< The path of the subsystem instance; empty in the top system. */
  uint64_t element;     /**< The position within the equation, from 0. */
  uint32_t flags;       /**< TvEquationFlag bits. */
  char const* object;   /**< The component that most of its origins name. */
  uint64_t originCount; /**< The number of its origins. */
  uint64_t firstOrigin; /**< Where they start in cerOrigins. */
  bool flag;            /**< Whether it is linear in the states. */
} TvCerRecord;

/** One element of an initial equation. */
typedef struct TvIcrRecordTag {
  char const* name;     /**< The path of the subsystem instance; empty in the top system. */
  uint64_t element;     /**< The position within the equation, from 0. */
  uint32_t flags;       /**< TvEquationFlag bits. */
  char const* object;   /**< The component that most of its origins name. */
  uint64_t originCount; /**< The number of its origins. */
  uint64_t firstOrigin; /**< Where they start in icrOrigins. */
} TvIcrRecord;

/** One element of a parameter. */
typedef struct TvParameterRecordTag {
  char const* path;        /**< The path of the parameter. */
  char const* object;      /**< The name of the component that it belongs to. */
  char const* description; /**< Always empty. */
  uint64_t element;        /**< The position within the value, column by column, from 0. */
  uint64_t numElements;    /**< Of the whole parameter. */
  bool flag;               /**< Whether it belongs to the top system rather than to an instance. */
} TvParameterRecord;

/** A place in a source file. Lines and columns count from 1, and are all 1 unless it is located. */
typedef struct TvOriginRecordTag {
  char const* file;     /**< Empty for a null origin. */
  uint64_t beginLine;   /**< The line on which it starts. */
  uint64_t beginColumn; /**< The column at which it starts. */
  uint64_t endLine;     /**< The line on which it ends. */
  uint64_t endColumn;   /**< The column at which it ends. */
  uint32_t kind;        /**< A TvOriginKind. */
} TvOriginRecord;

/** The sizes of a system, its subsystem instances included. It holds nothing but 64-bit counts. */
typedef struct TvCountsTag {
  uint64_t numVariableElements;            /**< The states. */
  uint64_t numRealDiscreteElements;        /**< The elements of the real discrete values. */
  uint64_t numVariableElementsInEquations; /**< The states whose time derivatives occur. */
  uint64_t numEquationElements;            /**< The scalar equations. */
  uint64_t numCerElements;                 /**< The scalar constraint equations. */
  uint64_t numIcrElements;                 /**< The scalar initial equations. */
  uint64_t inputSize1;                     /**< The elements of TV_DS_INPUT_MODES. */
  uint64_t numNonRealDiscreteElements;     /**< The elements of the other discrete values. */
  uint64_t inputSize8;                     /**< The elements of TV_DS_INPUT_REAL_CACHES. */
  uint64_t inputSize9;                     /**< The elements of TV_DS_INPUT_NON_REAL_CACHES. */
  uint64_t numObservables;                 /**< The observables, not their elements. */
  uint64_t numFlagBit8ObservableElements;  /**< The elements of the selected observables. */
  uint64_t numZeroCrossingElements;        /**< The elements of the zero crossings. */
  uint64_t numDynamicAsserts;              /**< The asserts checked at every step. */
  uint64_t numDynamicAssertOrigins;        /**< Their origins. */
  uint64_t numParameterAsserts;            /**< The asserts checked on the parameters. */
  uint64_t numParameterAssertOrigins;      /**< Their origins. */
  uint64_t numInitialAsserts;              /**< The asserts checked on the initial state. */
  uint64_t numInitialAssertOrigins;        /**< Their origins. */
  uint64_t numZeroCrossingOrigins;         /**< The origins of the zero crossings. */
  uint64_t numEquationOrigins;             /**< The origins of the equations. */
  uint64_t numCerOrigins;                  /**< The origins of the constraint equations. */
  uint64_t numIcrOrigins;                  /**< The origins of the initial equations. */
  uint64_t inputSize7;                     /**< The elements of TV_DS_INPUT_SAMPLE_HITS. */
  uint64_t inputSize10;                    /**< The elements of TV_DS_INPUT_DELAYED. */
  uint64_t numParameterElements[TV_NUM_PARAMETER_CLASSES];        /**< By TvParameterClass. */
  uint64_t numDerivedParameterElements[TV_NUM_PARAMETER_CLASSES]; /**< By TvParameterClass. */
} TvCounts;

TV_CHECK_SIZE(TvIoRecord, 40);
TV_CHECK_OFFSET(TvIoRecord, path, 0);
TV_CHECK_OFFSET(TvIoRecord, rows, 8);
TV_CHECK_OFFSET(TvIoRecord, cols, 16);
TV_CHECK_OFFSET(TvIoRecord, unit, 24);
TV_CHECK_OFFSET(TvIoRecord, name, 32);

TV_CHECK_SIZE(TvVariableRecord, 96);
TV_CHECK_OFFSET(TvVariableRecord, path, 0);
TV_CHECK_OFFSET(TvVariableRecord, element, 8);
TV_CHECK_OFFSET(TvVariableRecord, flags, 16);
TV_CHECK_OFFSET(TvVariableRecord, object, 24);
TV_CHECK_OFFSET(TvVariableRecord, nominal, 32);
TV_CHECK_OFFSET(TvVariableRecord, unit, 40);
TV_CHECK_OFFSET(TvVariableRecord, reserved, 48);
TV_CHECK_OFFSET(TvVariableRecord, usedInEquations, 56);
TV_CHECK_OFFSET(TvVariableRecord, initialRange, 57);
TV_CHECK_OFFSET(TvVariableRecord, rows, 64);
TV_CHECK_OFFSET(TvVariableRecord, cols, 72);
TV_CHECK_OFFSET(TvVariableRecord, initMode, 80);
TV_CHECK_OFFSET(TvVariableRecord, description, 88);

TV_CHECK_SIZE(TvDiscreteRecord, 40);
TV_CHECK_OFFSET(TvDiscreteRecord, path, 0);
TV_CHECK_OFFSET(TvDiscreteRecord, element, 8);
TV_CHECK_OFFSET(TvDiscreteRecord, object, 16);
TV_CHECK_OFFSET(TvDiscreteRecord, reserved, 24);
TV_CHECK_OFFSET(TvDiscreteRecord, description, 32);

TV_CHECK_SIZE(TvObservableRecord, 88);
TV_CHECK_OFFSET(TvObservableRecord, path, 0);
TV_CHECK_OFFSET(TvObservableRecord, object, 8);
TV_CHECK_OFFSET(TvObservableRecord, rows, 16);
TV_CHECK_OFFSET(TvObservableRecord, cols, 24);
TV_CHECK_OFFSET(TvObservableRecord, unit, 32);
TV_CHECK_OFFSET(TvObservableRecord, abstol, 40);
TV_CHECK_OFFSET(TvObservableRecord, compUnit, 48);
TV_CHECK_OFFSET(TvObservableRecord, nominalSource, 56);
TV_CHECK_OFFSET(TvObservableRecord, initMode, 60);
TV_CHECK_OFFSET(TvObservableRecord, lowVariability, 64);
TV_CHECK_OFFSET(TvObservableRecord, used, 65);
TV_CHECK_OFFSET(TvObservableRecord, frequency, 68);
TV_CHECK_OFFSET(TvObservableRecord, flagBit1, 72);
TV_CHECK_OFFSET(TvObservableRecord, flagBit8, 73);
TV_CHECK_OFFSET(TvObservableRecord, description, 80);

TV_CHECK_SIZE(TvZeroCrossingRecord, 48);
TV_CHECK_OFFSET(TvZeroCrossingRecord, object, 0);
TV_CHECK_OFFSET(TvZeroCrossingRecord, originCount, 8);
TV_CHECK_OFFSET(TvZeroCrossingRecord, firstOrigin, 16);
TV_CHECK_OFFSET(TvZeroCrossingRecord, location, 24);
TV_CHECK_OFFSET(TvZeroCrossingRecord, file, 32);
TV_CHECK_OFFSET(TvZeroCrossingRecord, zcType, 40);

TV_CHECK_SIZE(TvAssertRecord, 64);
TV_CHECK_OFFSET(TvAssertRecord, object, 0);
TV_CHECK_OFFSET(TvAssertRecord, originCount, 8);
TV_CHECK_OFFSET(TvAssertRecord, firstOrigin, 16);
TV_CHECK_OFFSET(TvAssertRecord, location, 24);
TV_CHECK_OFFSET(TvAssertRecord, file, 32);
TV_CHECK_OFFSET(TvAssertRecord, typeFlag, 40);
TV_CHECK_OFFSET(TvAssertRecord, message, 48);
TV_CHECK_OFFSET(TvAssertRecord, messageId, 56);

TV_CHECK_SIZE(TvEquationRecord, 72);
TV_CHECK_OFFSET(TvEquationRecord, name, 0);
TV_CHECK_OFFSET(TvEquationRecord, element, 8);
TV_CHECK_OFFSET(TvEquationRecord, flags, 16);
TV_CHECK_OFFSET(TvEquationRecord, domain, 20);
TV_CHECK_OFFSET(TvEquationRecord, object, 24);
TV_CHECK_OFFSET(TvEquationRecord, originCount, 32);
TV_CHECK_OFFSET(TvEquationRecord, firstOrigin, 40);
TV_CHECK_OFFSET(TvEquationRecord, switchedLinear, 48);
TV_CHECK_OFFSET(TvEquationRecord, nominal, 56);
TV_CHECK_OFFSET(TvEquationRecord, unit, 64);

TV_CHECK_SIZE(TvCerRecord, 56);
TV_CHECK_OFFSET(TvCerRecord, name, 0);
TV_CHECK_OFFSET(TvCerRecord, element, 8);
TV_CHECK_OFFSET(TvCerRecord, flags, 16);
TV_CHECK_OFFSET(TvCerRecord, object, 24);
TV_CHECK_OFFSET(TvCerRecord, originCount, 32);
TV_CHECK_OFFSET(TvCerRecord, firstOrigin, 40);
TV_CHECK_OFFSET(TvCerRecord, flag, 48);

TV_CHECK_SIZE(TvIcrRecord, 48);
TV_CHECK_OFFSET(TvIcrRecord, name, 0);
TV_CHECK_OFFSET(TvIcrRecord, element, 8);
TV_CHECK_OFFSET(TvIcrRecord, flags, 16);
TV_CHECK_OFFSET(TvIcrRecord, object, 24);
TV_CHECK_OFFSET(TvIcrRecord, originCount, 32);
TV_CHECK_OFFSET(TvIcrRecord, firstOrigin, 40);

TV_CHECK_SIZE(TvParameterRecord, 48);
TV_CHECK_OFFSET(TvParameterRecord, path, 0);
TV_CHECK_OFFSET(TvParameterRecord, object, 8);
TV_CHECK_OFFSET(TvParameterRecord, description, 16);
TV_CHECK_OFFSET(TvParameterRecord, element, 24);
TV_CHECK_OFFSET(TvParameterRecord, numElements, 32);
TV_CHECK_OFFSET(TvParameterRecord, flag, 40);

TV_CHECK_SIZE(TvOriginRecord, 48);
TV_CHECK_OFFSET(TvOriginRecord, file, 0);
TV_CHECK_OFFSET(TvOriginRecord, beginLine, 8);
TV_CHECK_OFFSET(TvOriginRecord, beginColumn, 16);
TV_CHECK_OFFSET(TvOriginRecord, endLine, 24);
TV_CHECK_OFFSET(TvOriginRecord, endColumn, 32);
TV_CHECK_OFFSET(TvOriginRecord, kind, 40);

TV_CHECK_SIZE(TvCounts, 264);
TV_CHECK_OFFSET(TvCounts, numVariableElements, 0);
TV_CHECK_OFFSET(TvCounts, numRealDiscreteElements, 8);
TV_CHECK_OFFSET(TvCounts, numVariableElementsInEquations, 16);
TV_CHECK_OFFSET(TvCounts, numEquationElements, 24);
TV_CHECK_OFFSET(TvCounts, numCerElements, 32);
TV_CHECK_OFFSET(TvCounts, numIcrElements, 40);
TV_CHECK_OFFSET(TvCounts, inputSize1, 48);
TV_CHECK_OFFSET(TvCounts, numNonRealDiscreteElements, 56);
TV_CHECK_OFFSET(TvCounts, inputSize8, 64);
TV_CHECK_OFFSET(TvCounts, inputSize9, 72);
TV_CHECK_OFFSET(TvCounts, numObservables, 80);
TV_CHECK_OFFSET(TvCounts, numFlagBit8ObservableElements, 88);
TV_CHECK_OFFSET(TvCounts, numZeroCrossingElements, 96);
TV_CHECK_OFFSET(TvCounts, numDynamicAsserts, 104);
TV_CHECK_OFFSET(TvCounts, numDynamicAssertOrigins, 112);
TV_CHECK_OFFSET(TvCounts, numParameterAsserts, 120);
TV_CHECK_OFFSET(TvCounts, numParameterAssertOrigins, 128);
TV_CHECK_OFFSET(TvCounts, numInitialAsserts, 136);
TV_CHECK_OFFSET(TvCounts, numInitialAssertOrigins, 144);
TV_CHECK_OFFSET(TvCounts, numZeroCrossingOrigins, 152);
TV_CHECK_OFFSET(TvCounts, numEquationOrigins, 160);
TV_CHECK_OFFSET(TvCounts, numCerOrigins, 168);
TV_CHECK_OFFSET(TvCounts, numIcrOrigins, 176);
TV_CHECK_OFFSET(TvCounts, inputSize7, 184);
TV_CHECK_OFFSET(TvCounts, inputSize10, 192);
TV_CHECK_OFFSET(TvCounts, numParameterElements, 200);
TV_CHECK_OFFSET(TvCounts, numDerivedParameterElements, 232);
