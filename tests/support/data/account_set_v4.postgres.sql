
SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;

CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public;

CREATE FUNCTION public.guard_bmbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.bmbm = NEW.bmbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE bmbm = OLD.bmbm) OR EXISTS (SELECT 1 FROM prindxcg WHERE bmbm = OLD.bmbm) THEN RAISE EXCEPTION 'row of bmbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_ckbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.ckbm = NEW.ckbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE ckbm = OLD.ckbm) OR EXISTS (SELECT 1 FROM prindxcg WHERE ckbm = OLD.ckbm) OR EXISTS (SELECT 1 FROM prindx WHERE ckbm2 = OLD.ckbm) OR EXISTS (SELECT 1 FROM sptz WHERE ckbm = OLD.ckbm) OR EXISTS (SELECT 1 FROM sppctz WHERE CKBM = OLD.ckbm) THEN RAISE EXCEPTION 'row of ckbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_dqbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.dqbm = NEW.dqbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM wldwbm WHERE dq = OLD.dqbm) THEN RAISE EXCEPTION 'row of dqbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_flbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.flbm = NEW.flbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM spbm WHERE fl = OLD.flbm) THEN RAISE EXCEPTION 'row of flbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_fybm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.fybm = NEW.fybm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM fyzc WHERE bm = OLD.fybm) OR EXISTS (SELECT 1 FROM yfkzj WHERE bm = OLD.fybm) OR EXISTS (SELECT 1 FROM yskjs WHERE bm = OLD.fybm) THEN RAISE EXCEPTION 'row of fybm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_hyk() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.kh = NEW.kh THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE kh = OLD.kh) OR EXISTS (SELECT 1 FROM prindxcg WHERE kh = OLD.kh) THEN RAISE EXCEPTION 'row of hyk is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_spbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.spbm = NEW.spbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM jhd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jhthd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM xsd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM xsthd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM lsd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM lsthd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM lsdcg WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jhdd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM xsdd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM fkd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM skd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM lld WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM tld WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM ccprk WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM bsd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM byd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jjd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jjhcd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jcd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jchrd WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM chyk WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM chtj WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM wtfh WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM wtjs WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM wtth WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM wttj WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM zzcx WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM sptz WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM sppctz WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jcsptz WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM jjsptz WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM wtdxtz WHERE spbm = OLD.spbm) OR EXISTS (SELECT 1 FROM bomdetail WHERE spbm = OLD.spbm) THEN RAISE EXCEPTION 'row of spbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_sybm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.sybm = NEW.sybm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM qtsy WHERE bm = OLD.sybm) OR EXISTS (SELECT 1 FROM yfkjs WHERE bm = OLD.sybm) OR EXISTS (SELECT 1 FROM yskzj WHERE bm = OLD.sybm) THEN RAISE EXCEPTION 'row of sybm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_wldwbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.dwbm = NEW.dwbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM prindxcg WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM prindxdd WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM jcsptz WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM jjsptz WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM wtdxtz WHERE dwbm = OLD.dwbm) OR EXISTS (SELECT 1 FROM CuXiaoFeiYong WHERE CustID = OLD.dwbm) THEN RAISE EXCEPTION 'row of wldwbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_xjyhbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.bm = NEW.bm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE xjyhbm = OLD.bm) OR EXISTS (SELECT 1 FROM prindxcg WHERE xjyhbm = OLD.bm) OR EXISTS (SELECT 1 FROM prindx WHERE ckbm2 = OLD.bm) THEN RAISE EXCEPTION 'row of xjyhbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

CREATE FUNCTION public.guard_ygbm() RETURNS trigger
    LANGUAGE plpgsql
    AS $$ BEGIN IF TG_OP = 'UPDATE' AND OLD.ygbm = NEW.ygbm THEN RETURN NEW; END IF; IF EXISTS (SELECT 1 FROM prindx WHERE jsr = OLD.ygbm) OR EXISTS (SELECT 1 FROM prindxcg WHERE jsr = OLD.ygbm) OR EXISTS (SELECT 1 FROM prindxdd WHERE jsr = OLD.ygbm) THEN RAISE EXCEPTION 'row of ygbm is in use'; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$;

SET default_tablespace = '';

SET default_table_access_method = heap;

CREATE TABLE public.bmbm (
    id integer NOT NULL,
    parent integer DEFAULT 0 NOT NULL,
    bmbm public.citext NOT NULL,
    bmmc public.citext,
    bz public.citext,
    sl double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

ALTER TABLE public.bmbm ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME public.bmbm_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);

CREATE TABLE public.bomdetail (
    id integer DEFAULT 0 NOT NULL,
    hh integer DEFAULT 0 NOT NULL,
    spbm public.citext NOT NULL,
    sl double precision DEFAULT 1 NOT NULL,
    rkbz public.citext NOT NULL
);

CREATE TABLE public.bomindex (
    id integer DEFAULT 0 NOT NULL,
    name public.citext NOT NULL
);

CREATE TABLE public.bsd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.byd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.ccprk (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.chtj (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.chyk (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.ckbm (
    ckbm public.citext NOT NULL,
    ckmc public.citext,
    bz public.citext,
    sl double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.cuxiaofeiyong (
    custid public.citext,
    transdate timestamp(0) without time zone,
    amount double precision,
    type public.citext,
    notes public.citext
);

CREATE TABLE public.czyxx (
    id integer DEFAULT 0 NOT NULL,
    name public.citext,
    mm public.citext,
    bz1 integer DEFAULT 0 NOT NULL,
    bz2 integer DEFAULT 0 NOT NULL,
    bz3 integer DEFAULT 0 NOT NULL,
    bz4 integer DEFAULT 0 NOT NULL,
    bz5 integer DEFAULT 0 NOT NULL,
    bz6 integer DEFAULT 0 NOT NULL,
    bz7 integer DEFAULT 0 NOT NULL,
    bz8 integer DEFAULT 0 NOT NULL,
    bz9 integer DEFAULT 0 NOT NULL,
    bz10 integer DEFAULT 0 NOT NULL,
    bz11 integer DEFAULT 0 NOT NULL,
    bz12 integer DEFAULT 0 NOT NULL,
    bz13 integer DEFAULT 0 NOT NULL,
    bz14 integer DEFAULT 0 NOT NULL,
    bz15 integer DEFAULT 0 NOT NULL,
    bz16 integer DEFAULT 0 NOT NULL,
    bz17 integer DEFAULT 0 NOT NULL,
    bz18 integer DEFAULT 0 NOT NULL,
    bz19 integer DEFAULT 0 NOT NULL,
    bz20 integer DEFAULT 0 NOT NULL,
    bz21 integer DEFAULT 0 NOT NULL,
    bz22 integer DEFAULT 0 NOT NULL,
    bz23 integer DEFAULT 0 NOT NULL,
    bz24 integer DEFAULT 0 NOT NULL,
    bz25 integer DEFAULT 0 NOT NULL,
    bz26 integer DEFAULT 0 NOT NULL,
    bz27 integer DEFAULT 0 NOT NULL,
    bz28 integer DEFAULT 0 NOT NULL,
    bz29 integer DEFAULT 0 NOT NULL,
    bz30 integer DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

CREATE TABLE public.dqbm (
    id integer NOT NULL,
    parent integer DEFAULT 0 NOT NULL,
    dqbm public.citext NOT NULL,
    dqmc public.citext,
    bz public.citext,
    sl double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

ALTER TABLE public.dqbm ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME public.dqbm_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);

CREATE TABLE public.fkd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    djid bigint DEFAULT 0 NOT NULL,
    jsje double precision DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    ckbm public.citext
);

CREATE TABLE public.flbm (
    id integer NOT NULL,
    parent integer DEFAULT 0 NOT NULL,
    flbm public.citext NOT NULL,
    flmc public.citext,
    bz public.citext,
    sl double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

ALTER TABLE public.flbm ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME public.flbm_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);

CREATE TABLE public.fxqj (
    id integer DEFAULT 0 NOT NULL,
    mc public.citext,
    ts integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.fybm (
    fybm public.citext NOT NULL,
    fymc public.citext,
    bz public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

CREATE TABLE public.fyzc (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.hyk (
    kh public.citext NOT NULL,
    xm public.citext,
    dh public.citext,
    zjhm public.citext,
    zz public.citext,
    fkrq date,
    yxrq date,
    sybz smallint DEFAULT 0 NOT NULL,
    ljje numeric(18,2) DEFAULT 0 NOT NULL,
    scje numeric(18,2) DEFAULT 0 NOT NULL,
    scrq date,
    bz public.citext
);

CREATE TABLE public.jbdwbm (
    bm integer DEFAULT 0 NOT NULL,
    mc public.citext
);

CREATE TABLE public.jcd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.jchrd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.jcsptz (
    dwbm public.citext NOT NULL,
    spbm public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    cbje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    gzbz smallint DEFAULT 0 NOT NULL,
    qcsl double precision DEFAULT 0 NOT NULL,
    qccbje numeric(18,2) DEFAULT 0 NOT NULL,
    qccbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.jhd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.jhdd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    jhsl double precision DEFAULT 0 NOT NULL,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.jhthd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.jjd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.jjhcd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.jjsptz (
    dwbm public.citext NOT NULL,
    spbm public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    cbje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    gzbz smallint DEFAULT 0 NOT NULL,
    qcsl double precision DEFAULT 0 NOT NULL,
    qccbje numeric(18,2) DEFAULT 0 NOT NULL,
    qccbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.lld (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.lpz (
    djlx smallint DEFAULT 0 NOT NULL,
    hh integer DEFAULT 0 NOT NULL,
    zdlm public.citext,
    zdm public.citext,
    width integer DEFAULT 0 NOT NULL,
    xsbz smallint DEFAULT 0 NOT NULL,
    xtbz smallint DEFAULT 0 NOT NULL,
    zh integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.lsd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.lsdcg (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.lsthd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.prindx (
    id bigint DEFAULT 0 NOT NULL,
    djlx smallint DEFAULT 0 NOT NULL,
    djbh public.citext,
    rq date,
    dwbm public.citext,
    ckbm public.citext,
    ckbm2 public.citext,
    bmbm public.citext,
    jsr public.citext,
    zy public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    sfje numeric(18,2) DEFAULT 0 NOT NULL,
    ye numeric(18,2) DEFAULT 0 NOT NULL,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    xjyhbm public.citext,
    zdr public.citext,
    hcbz smallint DEFAULT 0 NOT NULL,
    hcd smallint DEFAULT 0 NOT NULL,
    dzbz smallint DEFAULT 0 NOT NULL,
    djgs public.citext,
    skrq date,
    kh public.citext,
    uploadflag integer DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.prindxcg (
    id bigint DEFAULT 0 NOT NULL,
    djlx smallint DEFAULT 0 NOT NULL,
    djbh public.citext,
    rq date,
    dwbm public.citext,
    ckbm public.citext,
    ckbm2 public.citext,
    bmbm public.citext,
    jsr public.citext,
    zy public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    sfje numeric(18,2) DEFAULT 0 NOT NULL,
    ye numeric(18,2) DEFAULT 0 NOT NULL,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    xjyhbm public.citext,
    zdr public.citext,
    hcbz smallint DEFAULT 0 NOT NULL,
    hcd smallint DEFAULT 0 NOT NULL,
    dzbz smallint DEFAULT 0 NOT NULL,
    djgs public.citext,
    skrq date,
    kh public.citext,
    uploadflag integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.prindxdd (
    id bigint DEFAULT 0 NOT NULL,
    djlx smallint DEFAULT 0 NOT NULL,
    djbh public.citext,
    rq date,
    jhrq date,
    dwbm public.citext,
    jsr public.citext,
    zy public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zdr public.citext,
    wcbz smallint DEFAULT 0 NOT NULL,
    yzxbz smallint DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.qtsy (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.report (
    id integer DEFAULT 0 NOT NULL,
    form public.citext NOT NULL,
    reportname public.citext,
    report bytea
);

CREATE TABLE public.sjlog (
    id integer DEFAULT 0 NOT NULL,
    czy public.citext,
    title public.citext,
    rq timestamp(0) without time zone
);

CREATE TABLE public.skd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    djid bigint DEFAULT 0 NOT NULL,
    jsje double precision DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    ckbm public.citext
);

CREATE TABLE public.spbm (
    spbm public.citext NOT NULL,
    spmc public.citext,
    spjc public.citext,
    spgg public.citext,
    spxh public.citext,
    spcd public.citext,
    jbdw public.citext,
    sptm public.citext,
    fl public.citext,
    cbsf public.citext,
    bzq smallint DEFAULT 0 NOT NULL,
    kcsx integer DEFAULT 0 NOT NULL,
    kcxx integer DEFAULT 0 NOT NULL,
    lsj double precision DEFAULT 0 NOT NULL,
    ysj1 double precision DEFAULT 0 NOT NULL,
    ysj2 double precision DEFAULT 0 NOT NULL,
    ysj3 double precision DEFAULT 0 NOT NULL,
    zdsj double precision DEFAULT 0 NOT NULL,
    zxjj double precision DEFAULT 0 NOT NULL,
    qckcsl double precision DEFAULT 0 NOT NULL,
    qckcje double precision DEFAULT 0 NOT NULL,
    qccbjj double precision DEFAULT 0 NOT NULL,
    kcsl double precision DEFAULT 0 NOT NULL,
    kcje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    gzbz smallint DEFAULT 0 NOT NULL,
    tjbz smallint DEFAULT 0 NOT NULL,
    zz smallint DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.sppctz (
    id bigint NOT NULL,
    ckbm public.citext NOT NULL,
    spbm public.citext NOT NULL,
    jj double precision DEFAULT 0 NOT NULL,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    scrq date,
    sl double precision DEFAULT 0 NOT NULL,
    qcsl double precision DEFAULT 0 NOT NULL,
    gzbz smallint DEFAULT 0 NOT NULL
);

ALTER TABLE public.sppctz ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME public.sppctz_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);

CREATE TABLE public.sptz (
    ckbm public.citext NOT NULL,
    spbm public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    qcsl double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.sybm (
    sybm public.citext NOT NULL,
    symc public.citext,
    bz public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

CREATE TABLE public.tld (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.userpromis (
    userid integer DEFAULT 0 NOT NULL,
    promiseid integer DEFAULT 0 NOT NULL,
    enabled integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.wldwbm (
    dwbm public.citext NOT NULL,
    dwmc public.citext,
    dwjc public.citext,
    dq public.citext,
    lxr public.citext,
    dh public.citext,
    cz public.citext,
    dz public.citext,
    yb public.citext,
    khh public.citext,
    sh public.citext,
    skqx integer DEFAULT 0 NOT NULL,
    ysksx numeric(18,2) DEFAULT 0 NOT NULL,
    qcys numeric(18,2) DEFAULT 0 NOT NULL,
    qcyf numeric(18,2) DEFAULT 0 NOT NULL,
    qmys numeric(18,2) DEFAULT 0 NOT NULL,
    qmyf numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    zz smallint DEFAULT 0 NOT NULL,
    sl double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.wtdxtz (
    dwbm public.citext NOT NULL,
    spbm public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    cbje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    gzbz smallint DEFAULT 0 NOT NULL,
    qcsl double precision DEFAULT 0 NOT NULL,
    qccbje numeric(18,2) DEFAULT 0 NOT NULL,
    qccbjj double precision DEFAULT 0 NOT NULL,
    dxje numeric(18,2) DEFAULT 0 NOT NULL,
    dxjj double precision DEFAULT 0 NOT NULL,
    qcdxje numeric(18,2) DEFAULT 0 NOT NULL,
    qcdxjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.wtfh (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.wtjs (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.wtth (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.wttj (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    cbjj double precision DEFAULT 0 NOT NULL
);

CREATE TABLE public.xiaoshouzb (
    id bigint DEFAULT 0 NOT NULL,
    djlx smallint DEFAULT 0 NOT NULL,
    djbh public.citext,
    rq date,
    dwbm public.citext,
    ckbm public.citext,
    ckbm2 public.citext,
    bmbm public.citext,
    jsr public.citext,
    zy public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    sfje numeric(18,2) DEFAULT 0 NOT NULL,
    ye numeric(18,2) DEFAULT 0 NOT NULL,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    xjyhbm public.citext,
    zdr public.citext,
    hcbz smallint DEFAULT 0 NOT NULL,
    hcd smallint DEFAULT 0 NOT NULL,
    dzbz smallint DEFAULT 0 NOT NULL,
    djgs public.citext,
    skrq date,
    kh public.citext,
    uploadflag integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.xjyhbm (
    bm public.citext NOT NULL,
    mc public.citext,
    qcye double precision DEFAULT 0 NOT NULL,
    qmye double precision DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.xsd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.xsdd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    jhsl double precision DEFAULT 0 NOT NULL,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.xsthd (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    zk numeric(18,2) DEFAULT 1 NOT NULL,
    zkdj double precision DEFAULT 0 NOT NULL,
    zkje numeric(18,2) DEFAULT 0 NOT NULL,
    sll numeric(18,4) DEFAULT 0 NOT NULL,
    sj numeric(18,2) DEFAULT 0 NOT NULL,
    hsdj double precision DEFAULT 0 NOT NULL,
    hsje numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    kpje numeric(18,2) DEFAULT 0 NOT NULL,
    cbjj double precision DEFAULT 0 NOT NULL,
    yyid bigint DEFAULT 0 NOT NULL,
    yyhh smallint DEFAULT 0 NOT NULL
);

CREATE TABLE public.xtpz (
    id integer DEFAULT 0 NOT NULL,
    dwjc public.citext,
    dwqc public.citext,
    dh public.citext,
    czdh public.citext,
    dz public.citext,
    swdjh public.citext,
    khh public.citext,
    yb public.citext,
    cbhsff public.citext,
    sll integer DEFAULT 0 NOT NULL,
    djxs integer DEFAULT 2 NOT NULL,
    kg1 smallint DEFAULT 0 NOT NULL,
    kg2 smallint DEFAULT 0 NOT NULL,
    kg3 smallint DEFAULT 0 NOT NULL,
    kg4 smallint DEFAULT 0 NOT NULL,
    kg5 smallint DEFAULT 0 NOT NULL,
    kg6 smallint DEFAULT 0 NOT NULL,
    kg7 smallint DEFAULT 0 NOT NULL,
    kg8 smallint DEFAULT 0 NOT NULL,
    kg9 smallint DEFAULT 0 NOT NULL,
    kg10 smallint DEFAULT 0 NOT NULL,
    kg11 smallint DEFAULT 0 NOT NULL,
    xgrq smallint DEFAULT 0 NOT NULL,
    xgdw smallint DEFAULT 0 NOT NULL,
    xgck smallint DEFAULT 0 NOT NULL,
    xgzh smallint DEFAULT 0 NOT NULL,
    xgzk smallint DEFAULT 0 NOT NULL,
    jrbbj smallint DEFAULT 0 NOT NULL,
    dwbm public.citext,
    ckbm public.citext,
    zhbm public.citext,
    sbm public.citext,
    sbmws integer DEFAULT 0 NOT NULL,
    tmws integer DEFAULT 0 NOT NULL,
    sjws integer DEFAULT 0 NOT NULL,
    zlws integer DEFAULT 0 NOT NULL
);

CREATE TABLE public.yfkjs (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.yfkzj (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.ygbm (
    ygbm public.citext NOT NULL,
    ygmc public.citext,
    bm public.citext,
    dh public.citext,
    dz public.citext,
    csrq date,
    bz public.citext,
    zz smallint DEFAULT 0 NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL
);

CREATE TABLE public.yskjs (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.yskzj (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    bm public.citext,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext
);

CREATE TABLE public.zltpromises (
    id integer NOT NULL,
    parentid integer DEFAULT 0 NOT NULL,
    promisename public.citext,
    description public.citext
);

ALTER TABLE public.zltpromises ALTER COLUMN id ADD GENERATED BY DEFAULT AS IDENTITY (
    SEQUENCE NAME public.zltpromises_id_seq
    START WITH 1
    INCREMENT BY 1
    NO MINVALUE
    NO MAXVALUE
    CACHE 1
);

CREATE TABLE public.ztxx (
    code public.citext NOT NULL
);

CREATE TABLE public.zzcx (
    id bigint DEFAULT 0 NOT NULL,
    hh smallint DEFAULT 0 NOT NULL,
    spbm public.citext,
    scrq date,
    ph public.citext DEFAULT ''::public.citext NOT NULL,
    sl double precision DEFAULT 0 NOT NULL,
    dj double precision DEFAULT 0 NOT NULL,
    je numeric(18,2) DEFAULT 0 NOT NULL,
    bz public.citext,
    rkckbz public.citext NOT NULL
);

INSERT INTO public.czyxx VALUES (1, '管理员', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.00);

INSERT INTO public.fxqj VALUES (1, '1至30天', 30);
INSERT INTO public.fxqj VALUES (2, '31至60天', 30);
INSERT INTO public.fxqj VALUES (3, '61至90天', 30);
INSERT INTO public.fxqj VALUES (4, '91至120天', 30);
INSERT INTO public.fxqj VALUES (5, '121至180天', 60);
INSERT INTO public.fxqj VALUES (6, '181至270天', 90);
INSERT INTO public.fxqj VALUES (7, '271至365天', 95);
INSERT INTO public.fxqj VALUES (8, '366天以上', 0);

INSERT INTO public.lpz VALUES (1, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (1, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (1, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (1, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (1, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (1, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (1, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (1, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (1, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (1, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (1, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (1, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (1, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (1, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (1, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (1, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (1, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (1, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (1, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (2, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (2, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (2, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (2, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (2, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (2, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (2, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (2, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (2, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (2, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (2, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (2, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (2, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (2, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (2, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (2, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (2, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (2, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (2, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (4, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (4, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (4, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (4, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (4, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (4, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (4, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (4, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (4, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (4, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (4, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (4, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (4, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (4, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (4, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (4, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (4, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (4, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (4, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (5, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (5, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (5, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (5, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (5, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (5, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (5, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (5, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (5, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (5, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (5, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (5, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (5, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (5, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (5, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (5, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (5, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (5, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (5, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (8, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (8, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (8, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (8, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (8, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (8, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (8, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (8, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (8, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (8, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (8, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (8, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (8, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (8, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (8, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (8, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (8, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (8, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (8, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (7, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (7, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (7, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (7, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (7, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (7, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (7, 7, 'PH', '批号', 0, 0, 0, 7);
INSERT INTO public.lpz VALUES (7, 8, 'SCRQ', '生产日期', 0, 0, 0, 7);
INSERT INTO public.lpz VALUES (7, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (7, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (7, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (7, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (7, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (7, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (7, 15, 'SLL', '税率', 0, 0, 0, 12);
INSERT INTO public.lpz VALUES (7, 16, 'SJ', '税金', 0, 0, 0, 12);
INSERT INTO public.lpz VALUES (7, 17, 'HSDJ', '含税单价', 0, 0, 0, 12);
INSERT INTO public.lpz VALUES (7, 18, 'HSJE', '含税金额', 0, 0, 0, 12);
INSERT INTO public.lpz VALUES (7, 19, 'BZ', '备注', 0, 0, 0, 13);
INSERT INTO public.lpz VALUES (7, 20, 'KPJE', '开票金额', 0, 0, 0, 14);
INSERT INTO public.lpz VALUES (9, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (9, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (9, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (9, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (9, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (9, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (9, 7, 'ph', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (9, 8, 'scrq', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (9, 9, 'sl', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (9, 10, 'dj', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (9, 11, 'je', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (9, 12, 'bz', '备注', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (17, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (17, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (17, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (17, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (17, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (17, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (17, 7, 'ph', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (17, 8, 'scrq', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (17, 9, 'sl', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (17, 10, 'dj', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (17, 11, 'je', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (17, 12, 'bz', '备注', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (28, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (28, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (28, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (28, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (28, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (28, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (28, 7, 'ph', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (28, 8, 'scrq', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (28, 9, 'sl', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (28, 10, 'dj', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (28, 11, 'je', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (28, 12, 'bz', '备注', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (14, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (14, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (14, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (14, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (14, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (14, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (14, 7, 'ph', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (14, 8, 'scrq', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (14, 9, 'sl', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (14, 10, 'cbjj', '成本价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (14, 11, 'dj', '现成本价', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (14, 12, 'je', '金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (14, 13, 'bz', '备注', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (16, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (16, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (16, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (16, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (16, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (16, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (16, 7, 'ph', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (16, 8, 'scrq', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (16, 9, 'sl', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (16, 10, 'dj', '成本价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (16, 11, 'je', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (16, 12, 'bz', '备注', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (111, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (111, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (111, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (111, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (111, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (111, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (111, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (111, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (111, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (111, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (111, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (111, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (111, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (111, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (111, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (111, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (111, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (111, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (111, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (111, 20, 'JHSL', '交货数量', 0, 1, 0, 14);
INSERT INTO public.lpz VALUES (112, 1, 'SPBM', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (112, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (112, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (112, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (112, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (112, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (112, 7, 'PH', '批号', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (112, 8, 'SCRQ', '生产日期', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (112, 9, 'SL', '数量', 0, 1, 1, 8);
INSERT INTO public.lpz VALUES (112, 10, 'DJ', '单价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (112, 11, 'JE', '金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (112, 12, 'ZK', '折扣', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (112, 13, 'ZKDJ', '折扣单价', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (112, 14, 'ZKJE', '折扣金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (112, 15, 'SLL', '税率', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (112, 16, 'SJ', '税金', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (112, 17, 'HSDJ', '含税单价', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (112, 18, 'HSJE', '含税金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (112, 19, 'BZ', '备注', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (112, 20, 'JHSL', '交货数量', 0, 1, 0, 14);
INSERT INTO public.lpz VALUES (281, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (281, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (281, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (281, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (281, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (281, 6, 'sptm', '条码', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (281, 7, 'jbdw', '单位', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (281, 8, 'qckcsl', '库存数量', 0, 1, 0, 8);
INSERT INTO public.lpz VALUES (281, 9, 'qckcje', '库存金额', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (281, 10, 'qccbjj', '成本均价', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (281, 11, 'ph', '批号', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (281, 12, 'scrq', '生产日期', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (282, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (282, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (282, 3, 'spgg', '规格', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (282, 4, 'spxh', '型号', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (282, 5, 'spcd', '产地', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (282, 6, 'jbdw', '单位', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (282, 7, 'sl', '数量', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (282, 8, 'dxje', '代销金额', 0, 1, 0, 8);
INSERT INTO public.lpz VALUES (282, 9, 'cbje', '成本金额', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (283, 1, 'RQ', '日期', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (283, 2, 'DJBH', '编号', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (283, 3, 'DJLX', '类别', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (283, 4, 'ZY', '摘要', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (283, 5, 'zjsl', '增加数量', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (283, 6, 'jssl', '减少数量', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (283, 7, 'sl', '结存数量', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (283, 8, 'dxje', '结算金额', 0, 1, 0, 8);
INSERT INTO public.lpz VALUES (283, 9, 'jcdxje', '结存结算金额', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (283, 10, 'cbje', '成本金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (283, 11, 'jccbje', '结存成本金额', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (284, 1, 'dwbm', '单位编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (284, 2, 'dwmc', '单位名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (284, 3, 'dxje', '未结算金额', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (284, 4, 'cbje', '成本金额', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (284, 5, 'dh', '电话', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (284, 6, 'lxr', '联系人', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (285, 1, 'spbm', '商品编码', 0, 1, 1, 1);
INSERT INTO public.lpz VALUES (285, 2, 'spmc', '商品名称', 0, 1, 1, 2);
INSERT INTO public.lpz VALUES (285, 3, 'fhsl', '发货数量', 0, 1, 0, 3);
INSERT INTO public.lpz VALUES (285, 4, 'fhjj', '发货均价', 0, 1, 0, 4);
INSERT INTO public.lpz VALUES (285, 5, 'fhje', '发货金额', 0, 1, 0, 5);
INSERT INTO public.lpz VALUES (285, 6, 'thsl', '退货数量', 0, 1, 0, 6);
INSERT INTO public.lpz VALUES (285, 7, 'thje', '退货金额', 0, 1, 0, 7);
INSERT INTO public.lpz VALUES (285, 8, 'jssl', '结算数量', 0, 1, 0, 8);
INSERT INTO public.lpz VALUES (285, 9, 'jsjj', '结算均价', 0, 1, 0, 9);
INSERT INTO public.lpz VALUES (285, 10, 'jsje', '结算金额', 0, 1, 0, 10);
INSERT INTO public.lpz VALUES (285, 11, 'sl', '结存数量', 0, 1, 0, 11);
INSERT INTO public.lpz VALUES (285, 12, 'dxje', '未结算金额', 0, 1, 0, 12);
INSERT INTO public.lpz VALUES (285, 13, 'cbje', '成本金额', 0, 1, 0, 13);
INSERT INTO public.lpz VALUES (300, 1, 'SPMC', '商品名称', 16, 1, 0, 1);
INSERT INTO public.lpz VALUES (300, 2, 'SL', '数量', 6, 1, 0, 2);
INSERT INTO public.lpz VALUES (300, 3, 'DJ', '单价', 8, 1, 0, 3);
INSERT INTO public.lpz VALUES (300, 4, 'JE', '金额', 10, 1, 0, 4);

INSERT INTO public.xtpz VALUES (1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '加权平均法', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, '20', 2, 5, 5, 5);

INSERT INTO public.zltpromises VALUES (109, 0, '基础资料', NULL);
INSERT INTO public.zltpromises VALUES (110, 0, '期初建帐', NULL);
INSERT INTO public.zltpromises VALUES (111, 0, '采购管理', NULL);
INSERT INTO public.zltpromises VALUES (112, 0, '销售管理', NULL);
INSERT INTO public.zltpromises VALUES (113, 0, '库存管理', NULL);
INSERT INTO public.zltpromises VALUES (114, 0, '资金管理', NULL);
INSERT INTO public.zltpromises VALUES (115, 0, '系统管理', NULL);
INSERT INTO public.zltpromises VALUES (116, 0, '进货统计', NULL);
INSERT INTO public.zltpromises VALUES (117, 0, '销售统计', NULL);
INSERT INTO public.zltpromises VALUES (118, 0, '单据统计', NULL);
INSERT INTO public.zltpromises VALUES (119, 0, '查询统计', NULL);
INSERT INTO public.zltpromises VALUES (120, 109, '商品管理', NULL);
INSERT INTO public.zltpromises VALUES (121, 109, '往来单位管理', NULL);
INSERT INTO public.zltpromises VALUES (122, 109, '仓库管理', NULL);
INSERT INTO public.zltpromises VALUES (123, 109, '员工管理', '员工资料和部门资料');
INSERT INTO public.zltpromises VALUES (124, 109, '现金银行管理', NULL);
INSERT INTO public.zltpromises VALUES (125, 109, '费用项目', NULL);
INSERT INTO public.zltpromises VALUES (126, 109, '其它收入', '收入项目和其他收入单');
INSERT INTO public.zltpromises VALUES (127, 109, '会员卡管理', NULL);
INSERT INTO public.zltpromises VALUES (128, 109, '物价管理', NULL);
INSERT INTO public.zltpromises VALUES (129, 110, '库存商品（期初）', NULL);
INSERT INTO public.zltpromises VALUES (130, 110, '应收应付（期初）', NULL);
INSERT INTO public.zltpromises VALUES (131, 110, '现金银行（期初）', NULL);
INSERT INTO public.zltpromises VALUES (132, 110, '委托商品（期初）', NULL);
INSERT INTO public.zltpromises VALUES (133, 110, '借出商品（期初）', NULL);
INSERT INTO public.zltpromises VALUES (134, 110, '借进商品（期初）', NULL);
INSERT INTO public.zltpromises VALUES (135, 111, '采购订单', '新建采购订单');
INSERT INTO public.zltpromises VALUES (136, 111, '采购订单查询', '进货订单的查询和浏览');
INSERT INTO public.zltpromises VALUES (137, 111, '采购进货单', NULL);
INSERT INTO public.zltpromises VALUES (138, 111, '采购退货单', NULL);
INSERT INTO public.zltpromises VALUES (139, 111, '付款单', NULL);
INSERT INTO public.zltpromises VALUES (140, 112, '销售订单', '新建销售订单');
INSERT INTO public.zltpromises VALUES (141, 112, '销售订单查询', '销售订单的查询和浏览');
INSERT INTO public.zltpromises VALUES (142, 112, '销售单', NULL);
INSERT INTO public.zltpromises VALUES (143, 112, '销售退货单', NULL);
INSERT INTO public.zltpromises VALUES (144, 112, '收款单', NULL);
INSERT INTO public.zltpromises VALUES (145, 112, 'POS销售', '销售（POS）');
INSERT INTO public.zltpromises VALUES (146, 112, '委托发货单', NULL);
INSERT INTO public.zltpromises VALUES (147, 112, '委托结算', '委托结算单');
INSERT INTO public.zltpromises VALUES (148, 112, '委托退货单', NULL);
INSERT INTO public.zltpromises VALUES (149, 112, '委托调价', '委托调价单');
INSERT INTO public.zltpromises VALUES (150, 113, '领料单', NULL);
INSERT INTO public.zltpromises VALUES (151, 113, '退料单', NULL);
INSERT INTO public.zltpromises VALUES (152, 113, '产品进仓单', NULL);
INSERT INTO public.zltpromises VALUES (153, 113, '报损单', NULL);
INSERT INTO public.zltpromises VALUES (154, 113, '报溢单', NULL);
INSERT INTO public.zltpromises VALUES (155, 113, '调拨管理', '存货移库单');
INSERT INTO public.zltpromises VALUES (156, 113, '调价管理', '存货调价单');
INSERT INTO public.zltpromises VALUES (157, 113, '商品拆装', '组装拆卸单');
INSERT INTO public.zltpromises VALUES (158, 113, '借进单', NULL);
INSERT INTO public.zltpromises VALUES (159, 113, '借进还出单', NULL);
INSERT INTO public.zltpromises VALUES (160, 113, '借出单', NULL);
INSERT INTO public.zltpromises VALUES (161, 113, '借出还入单', NULL);
INSERT INTO public.zltpromises VALUES (162, 114, '费用支出', NULL);
INSERT INTO public.zltpromises VALUES (163, 114, '银行存取款', NULL);
INSERT INTO public.zltpromises VALUES (164, 114, '应付款增加', NULL);
INSERT INTO public.zltpromises VALUES (165, 114, '应付款减少', NULL);
INSERT INTO public.zltpromises VALUES (166, 114, '应收款增加', NULL);
INSERT INTO public.zltpromises VALUES (167, 114, '应收款减少', NULL);
INSERT INTO public.zltpromises VALUES (168, 115, '系统配置', NULL);
INSERT INTO public.zltpromises VALUES (169, 115, '帐套清空', NULL);
INSERT INTO public.zltpromises VALUES (170, 115, '数据清理', NULL);
INSERT INTO public.zltpromises VALUES (171, 115, '数据库连接配置', NULL);
INSERT INTO public.zltpromises VALUES (172, 115, '数据库升级', '升级数据库');
INSERT INTO public.zltpromises VALUES (173, 115, '数据备份', NULL);
INSERT INTO public.zltpromises VALUES (174, 115, '数据恢复', NULL);
INSERT INTO public.zltpromises VALUES (175, 115, '操作员及授权', NULL);
INSERT INTO public.zltpromises VALUES (176, 115, '修改密码', NULL);
INSERT INTO public.zltpromises VALUES (177, 115, '更换操作员', NULL);
INSERT INTO public.zltpromises VALUES (178, 115, '更换帐套', NULL);
INSERT INTO public.zltpromises VALUES (179, 119, '报表中心', '报表中心的全部报表');
INSERT INTO public.zltpromises VALUES (180, 119, '业务单据查询', NULL);
INSERT INTO public.zltpromises VALUES (181, 119, '库存状况', NULL);
INSERT INTO public.zltpromises VALUES (182, 119, '库存上限报警', NULL);
INSERT INTO public.zltpromises VALUES (183, 119, '库存下限报警', NULL);
INSERT INTO public.zltpromises VALUES (184, 119, '商品保质期查询', NULL);
INSERT INTO public.zltpromises VALUES (185, 119, '商品仓库分布', NULL);
INSERT INTO public.zltpromises VALUES (186, 119, '入库出库列表', NULL);
INSERT INTO public.zltpromises VALUES (187, 119, '应收应付状况', NULL);
INSERT INTO public.zltpromises VALUES (188, 119, '客户往来分析', NULL);
INSERT INTO public.zltpromises VALUES (189, 119, '超期应收款', NULL);
INSERT INTO public.zltpromises VALUES (190, 119, '帐龄分析', NULL);
INSERT INTO public.zltpromises VALUES (191, 119, '未结算单据查询', NULL);
INSERT INTO public.zltpromises VALUES (192, 119, '现金银行', NULL);
INSERT INTO public.zltpromises VALUES (193, 119, '收付款日报', NULL);
INSERT INTO public.zltpromises VALUES (194, 119, '业绩查询', NULL);
INSERT INTO public.zltpromises VALUES (195, 119, '回款查询', NULL);
INSERT INTO public.zltpromises VALUES (196, 119, '应收帐款查询', NULL);
INSERT INTO public.zltpromises VALUES (197, 119, '借进商品查询', NULL);
INSERT INTO public.zltpromises VALUES (198, 119, '借出商品查询', NULL);
INSERT INTO public.zltpromises VALUES (199, 119, '委托客户查询', NULL);
INSERT INTO public.zltpromises VALUES (200, 119, '委托往来分析', NULL);
INSERT INTO public.zltpromises VALUES (201, 119, '委托库存查询', NULL);
INSERT INTO public.zltpromises VALUES (202, 119, '其它收入查询', NULL);
INSERT INTO public.zltpromises VALUES (203, 119, '费用支出查询', NULL);
INSERT INTO public.zltpromises VALUES (204, 119, '历月其它收入', NULL);
INSERT INTO public.zltpromises VALUES (205, 119, '历月费用开支', NULL);
INSERT INTO public.zltpromises VALUES (206, 119, '员工其它收入', NULL);
INSERT INTO public.zltpromises VALUES (207, 119, '员工费用开支', NULL);
INSERT INTO public.zltpromises VALUES (208, 119, '部门其它收入', NULL);
INSERT INTO public.zltpromises VALUES (209, 119, '部门费用开支', NULL);
INSERT INTO public.zltpromises VALUES (210, 119, '经营情况统计', NULL);
INSERT INTO public.zltpromises VALUES (211, 119, '所有商品进销存统计', NULL);
INSERT INTO public.zltpromises VALUES (212, 119, '指定商品进销存统计', NULL);
INSERT INTO public.zltpromises VALUES (213, 116, '商品进货统计', NULL);
INSERT INTO public.zltpromises VALUES (214, 116, '单位进货统计', NULL);
INSERT INTO public.zltpromises VALUES (215, 116, '仓库进货统计', NULL);
INSERT INTO public.zltpromises VALUES (216, 116, '业务员进货统计', NULL);
INSERT INTO public.zltpromises VALUES (217, 116, '商品进货订单统计', NULL);
INSERT INTO public.zltpromises VALUES (218, 116, '单位进货订单统计', NULL);
INSERT INTO public.zltpromises VALUES (219, 116, '业务员进货订单统计', NULL);
INSERT INTO public.zltpromises VALUES (220, 117, '商品销售统计', NULL);
INSERT INTO public.zltpromises VALUES (221, 117, '单位销售统计', NULL);
INSERT INTO public.zltpromises VALUES (222, 117, '仓库销售统计', NULL);
INSERT INTO public.zltpromises VALUES (223, 117, '业务员销售统计', NULL);
INSERT INTO public.zltpromises VALUES (224, 117, '商品销售订单统计', NULL);
INSERT INTO public.zltpromises VALUES (225, 117, '单位销售订单统计', NULL);
INSERT INTO public.zltpromises VALUES (226, 117, '业务员销售订单统计', NULL);
INSERT INTO public.zltpromises VALUES (227, 117, '商品分类销售统计', NULL);
INSERT INTO public.zltpromises VALUES (228, 117, '地区销售统计', NULL);
INSERT INTO public.zltpromises VALUES (229, 117, '部门销售统计', NULL);
INSERT INTO public.zltpromises VALUES (230, 117, '按商品排名', NULL);
INSERT INTO public.zltpromises VALUES (231, 117, '按单位排名', NULL);
INSERT INTO public.zltpromises VALUES (232, 117, '按仓库排名', NULL);
INSERT INTO public.zltpromises VALUES (233, 117, '按业务员排名', NULL);
INSERT INTO public.zltpromises VALUES (234, 117, '畅销商品查询', NULL);
INSERT INTO public.zltpromises VALUES (235, 117, '滞销商品查询', NULL);
INSERT INTO public.zltpromises VALUES (236, 117, '商品销售成本', NULL);
INSERT INTO public.zltpromises VALUES (237, 117, '商品销售分布', NULL);
INSERT INTO public.zltpromises VALUES (238, 117, '销售开票查询', NULL);
INSERT INTO public.zltpromises VALUES (239, 117, '单位经营情况', NULL);
INSERT INTO public.zltpromises VALUES (240, 117, '单位回款统计', NULL);
INSERT INTO public.zltpromises VALUES (241, 118, '采购进货单查询', NULL);
INSERT INTO public.zltpromises VALUES (242, 118, '采购退货单查询', NULL);
INSERT INTO public.zltpromises VALUES (243, 118, '销售单查询', NULL);
INSERT INTO public.zltpromises VALUES (244, 118, '销售退货单查询', NULL);
INSERT INTO public.zltpromises VALUES (245, 118, '零售单（POS）查询', NULL);
INSERT INTO public.zltpromises VALUES (246, 118, '零售退货单（POS）查询', NULL);
INSERT INTO public.zltpromises VALUES (247, 118, '借进查询', NULL);
INSERT INTO public.zltpromises VALUES (248, 118, '借进还出查询', NULL);
INSERT INTO public.zltpromises VALUES (249, 118, '借出查询', NULL);
INSERT INTO public.zltpromises VALUES (250, 118, '借出还入查询', NULL);

SELECT pg_catalog.setval('public.bmbm_id_seq', 1, false);

SELECT pg_catalog.setval('public.dqbm_id_seq', 1, false);

SELECT pg_catalog.setval('public.flbm_id_seq', 1, false);

SELECT pg_catalog.setval('public.sppctz_id_seq', 1, false);

SELECT pg_catalog.setval('public.zltpromises_id_seq', 251, false);

ALTER TABLE ONLY public.bmbm
    ADD CONSTRAINT bmbm_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.bomdetail
    ADD CONSTRAINT bomdetail_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.bomindex
    ADD CONSTRAINT bomindex_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.bsd
    ADD CONSTRAINT bsd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.byd
    ADD CONSTRAINT byd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.ccprk
    ADD CONSTRAINT ccprk_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.chtj
    ADD CONSTRAINT chtj_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.chyk
    ADD CONSTRAINT chyk_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.ckbm
    ADD CONSTRAINT ckbm_pkey PRIMARY KEY (ckbm);

ALTER TABLE ONLY public.czyxx
    ADD CONSTRAINT czyxx_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.dqbm
    ADD CONSTRAINT dqbm_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.fkd
    ADD CONSTRAINT fkd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.flbm
    ADD CONSTRAINT flbm_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.fxqj
    ADD CONSTRAINT fxqj_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.fybm
    ADD CONSTRAINT fybm_pkey PRIMARY KEY (fybm);

ALTER TABLE ONLY public.fyzc
    ADD CONSTRAINT fyzc_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.hyk
    ADD CONSTRAINT hyk_pkey PRIMARY KEY (kh);

ALTER TABLE ONLY public.jcd
    ADD CONSTRAINT jcd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jchrd
    ADD CONSTRAINT jchrd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jcsptz
    ADD CONSTRAINT jcsptz_pkey PRIMARY KEY (dwbm, spbm);

ALTER TABLE ONLY public.jhd
    ADD CONSTRAINT jhd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jhdd
    ADD CONSTRAINT jhdd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jhthd
    ADD CONSTRAINT jhthd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jjd
    ADD CONSTRAINT jjd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jjhcd
    ADD CONSTRAINT jjhcd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.jjsptz
    ADD CONSTRAINT jjsptz_pkey PRIMARY KEY (dwbm, spbm);

ALTER TABLE ONLY public.lld
    ADD CONSTRAINT lld_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.lpz
    ADD CONSTRAINT lpz_pkey PRIMARY KEY (djlx, hh);

ALTER TABLE ONLY public.lsd
    ADD CONSTRAINT lsd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.lsdcg
    ADD CONSTRAINT lsdcg_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.lsthd
    ADD CONSTRAINT lsthd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.prindx
    ADD CONSTRAINT prindx_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.prindxcg
    ADD CONSTRAINT prindxcg_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.prindxdd
    ADD CONSTRAINT prindxdd_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.qtsy
    ADD CONSTRAINT qtsy_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.report
    ADD CONSTRAINT report_pkey PRIMARY KEY (form, id);

ALTER TABLE ONLY public.sjlog
    ADD CONSTRAINT sjlog_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.skd
    ADD CONSTRAINT skd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.spbm
    ADD CONSTRAINT spbm_pkey PRIMARY KEY (spbm);

ALTER TABLE ONLY public.sppctz
    ADD CONSTRAINT sppctz_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.sptz
    ADD CONSTRAINT sptz_pkey PRIMARY KEY (ckbm, spbm);

ALTER TABLE ONLY public.sybm
    ADD CONSTRAINT sybm_pkey PRIMARY KEY (sybm);

ALTER TABLE ONLY public.tld
    ADD CONSTRAINT tld_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.userpromis
    ADD CONSTRAINT userpromis_pkey PRIMARY KEY (userid, promiseid);

ALTER TABLE ONLY public.wldwbm
    ADD CONSTRAINT wldwbm_pkey PRIMARY KEY (dwbm);

ALTER TABLE ONLY public.wtdxtz
    ADD CONSTRAINT wtdxtz_pkey PRIMARY KEY (dwbm, spbm);

ALTER TABLE ONLY public.wtfh
    ADD CONSTRAINT wtfh_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.wtjs
    ADD CONSTRAINT wtjs_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.wtth
    ADD CONSTRAINT wtth_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.wttj
    ADD CONSTRAINT wttj_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.xiaoshouzb
    ADD CONSTRAINT xiaoshouzb_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.xjyhbm
    ADD CONSTRAINT xjyhbm_pkey PRIMARY KEY (bm);

ALTER TABLE ONLY public.xsd
    ADD CONSTRAINT xsd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.xsdd
    ADD CONSTRAINT xsdd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.xsthd
    ADD CONSTRAINT xsthd_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.xtpz
    ADD CONSTRAINT xtpz_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.yfkjs
    ADD CONSTRAINT yfkjs_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.yfkzj
    ADD CONSTRAINT yfkzj_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.ygbm
    ADD CONSTRAINT ygbm_pkey PRIMARY KEY (ygbm);

ALTER TABLE ONLY public.yskjs
    ADD CONSTRAINT yskjs_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.yskzj
    ADD CONSTRAINT yskzj_pkey PRIMARY KEY (id, hh);

ALTER TABLE ONLY public.zltpromises
    ADD CONSTRAINT zltpromises_pkey PRIMARY KEY (id);

ALTER TABLE ONLY public.zzcx
    ADD CONSTRAINT zzcx_pkey PRIMARY KEY (id, rkckbz, hh);

CREATE INDEX ix_bomdetail_spbm ON public.bomdetail USING btree (spbm);

CREATE INDEX ix_bsd_spbm ON public.bsd USING btree (spbm);

CREATE INDEX ix_byd_spbm ON public.byd USING btree (spbm);

CREATE INDEX ix_ccprk_spbm ON public.ccprk USING btree (spbm);

CREATE INDEX ix_chtj_spbm ON public.chtj USING btree (spbm);

CREATE INDEX ix_chyk_spbm ON public.chyk USING btree (spbm);

CREATE INDEX ix_cuxiaofeiyong_custid ON public.cuxiaofeiyong USING btree (custid);

CREATE INDEX ix_fkd_djid ON public.fkd USING btree (djid);

CREATE INDEX ix_fyzc_bm ON public.fyzc USING btree (bm);

CREATE INDEX ix_jcd_spbm ON public.jcd USING btree (spbm);

CREATE INDEX ix_jchrd_spbm ON public.jchrd USING btree (spbm);

CREATE INDEX ix_jcsptz_spbm ON public.jcsptz USING btree (spbm);

CREATE INDEX ix_jhd_spbm ON public.jhd USING btree (spbm);

CREATE INDEX ix_jhdd_spbm ON public.jhdd USING btree (spbm);

CREATE INDEX ix_jhthd_spbm ON public.jhthd USING btree (spbm);

CREATE INDEX ix_jjd_spbm ON public.jjd USING btree (spbm);

CREATE INDEX ix_jjhcd_spbm ON public.jjhcd USING btree (spbm);

CREATE INDEX ix_jjsptz_spbm ON public.jjsptz USING btree (spbm);

CREATE INDEX ix_lld_spbm ON public.lld USING btree (spbm);

CREATE INDEX ix_lsd_spbm ON public.lsd USING btree (spbm);

CREATE INDEX ix_lsdcg_spbm ON public.lsdcg USING btree (spbm);

CREATE INDEX ix_lsthd_spbm ON public.lsthd USING btree (spbm);

CREATE INDEX ix_prindx_ckbm ON public.prindx USING btree (ckbm);

CREATE INDEX ix_prindx_djlx_rq ON public.prindx USING btree (djlx, rq);

CREATE INDEX ix_prindx_dwbm ON public.prindx USING btree (dwbm, djlx);

CREATE INDEX ix_prindx_jsr ON public.prindx USING btree (jsr);

CREATE INDEX ix_prindx_rq ON public.prindx USING btree (rq);

CREATE INDEX ix_prindx_upload ON public.prindx USING btree (uploadflag);

CREATE INDEX ix_prindx_xjyhbm ON public.prindx USING btree (xjyhbm);

CREATE INDEX ix_prindxcg_zdr ON public.prindxcg USING btree (zdr);

CREATE INDEX ix_prindxdd_djlx_rq ON public.prindxdd USING btree (djlx, rq);

CREATE INDEX ix_prindxdd_dwbm ON public.prindxdd USING btree (dwbm);

CREATE INDEX ix_qtsy_bm ON public.qtsy USING btree (bm);

CREATE INDEX ix_skd_djid ON public.skd USING btree (djid);

CREATE INDEX ix_spbm_fl ON public.spbm USING btree (fl);

CREATE INDEX ix_spbm_spmc ON public.spbm USING btree (spmc);

CREATE INDEX ix_spbm_sptm ON public.spbm USING btree (sptm);

CREATE INDEX ix_sppctz_spbm ON public.sppctz USING btree (spbm, ckbm);

CREATE INDEX ix_sptz_spbm ON public.sptz USING btree (spbm);

CREATE INDEX ix_tld_spbm ON public.tld USING btree (spbm);

CREATE INDEX ix_wldwbm_dq ON public.wldwbm USING btree (dq);

CREATE INDEX ix_wldwbm_dwmc ON public.wldwbm USING btree (dwmc);

CREATE INDEX ix_wtdxtz_spbm ON public.wtdxtz USING btree (spbm);

CREATE INDEX ix_wtfh_spbm ON public.wtfh USING btree (spbm);

CREATE INDEX ix_wtjs_spbm ON public.wtjs USING btree (spbm);

CREATE INDEX ix_wtth_spbm ON public.wtth USING btree (spbm);

CREATE INDEX ix_wttj_spbm ON public.wttj USING btree (spbm);

CREATE INDEX ix_xiaoshouzb_upload ON public.xiaoshouzb USING btree (uploadflag);

CREATE INDEX ix_xsd_spbm ON public.xsd USING btree (spbm);

CREATE INDEX ix_xsdd_spbm ON public.xsdd USING btree (spbm);

CREATE INDEX ix_xsthd_spbm ON public.xsthd USING btree (spbm);

CREATE INDEX ix_yfkjs_bm ON public.yfkjs USING btree (bm);

CREATE INDEX ix_yfkzj_bm ON public.yfkzj USING btree (bm);

CREATE INDEX ix_yskjs_bm ON public.yskjs USING btree (bm);

CREATE INDEX ix_yskzj_bm ON public.yskzj USING btree (bm);

CREATE INDEX ix_zltpromises_name ON public.zltpromises USING btree (promisename);

CREATE INDEX ix_zzcx_spbm ON public.zzcx USING btree (spbm);

CREATE UNIQUE INDEX ux_bmbm_code ON public.bmbm USING btree (bmbm);

CREATE UNIQUE INDEX ux_dqbm_code ON public.dqbm USING btree (dqbm);

CREATE UNIQUE INDEX ux_flbm_code ON public.flbm USING btree (flbm);

CREATE UNIQUE INDEX ux_sppctz_batch ON public.sppctz USING btree (ckbm, spbm, jj, ph, scrq) NULLS NOT DISTINCT;

CREATE TRIGGER guard_bmbm BEFORE DELETE OR UPDATE OF bmbm ON public.bmbm FOR EACH ROW EXECUTE FUNCTION public.guard_bmbm();

CREATE TRIGGER guard_ckbm BEFORE DELETE OR UPDATE OF ckbm ON public.ckbm FOR EACH ROW EXECUTE FUNCTION public.guard_ckbm();

CREATE TRIGGER guard_dqbm BEFORE DELETE OR UPDATE OF dqbm ON public.dqbm FOR EACH ROW EXECUTE FUNCTION public.guard_dqbm();

CREATE TRIGGER guard_flbm BEFORE DELETE OR UPDATE OF flbm ON public.flbm FOR EACH ROW EXECUTE FUNCTION public.guard_flbm();

CREATE TRIGGER guard_fybm BEFORE DELETE OR UPDATE OF fybm ON public.fybm FOR EACH ROW EXECUTE FUNCTION public.guard_fybm();

CREATE TRIGGER guard_hyk BEFORE DELETE OR UPDATE OF kh ON public.hyk FOR EACH ROW EXECUTE FUNCTION public.guard_hyk();

CREATE TRIGGER guard_spbm BEFORE DELETE OR UPDATE OF spbm ON public.spbm FOR EACH ROW EXECUTE FUNCTION public.guard_spbm();

CREATE TRIGGER guard_sybm BEFORE DELETE OR UPDATE OF sybm ON public.sybm FOR EACH ROW EXECUTE FUNCTION public.guard_sybm();

CREATE TRIGGER guard_wldwbm BEFORE DELETE OR UPDATE OF dwbm ON public.wldwbm FOR EACH ROW EXECUTE FUNCTION public.guard_wldwbm();

CREATE TRIGGER guard_xjyhbm BEFORE DELETE OR UPDATE OF bm ON public.xjyhbm FOR EACH ROW EXECUTE FUNCTION public.guard_xjyhbm();

CREATE TRIGGER guard_ygbm BEFORE DELETE OR UPDATE OF ygbm ON public.ygbm FOR EACH ROW EXECUTE FUNCTION public.guard_ygbm();

